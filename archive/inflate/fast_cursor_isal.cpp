// The fast inflater's cursor on ISA-L's igzip. Its state is one plain structure that holds
// everything between two calls (the bits it holds and, in its own buffer, the window), so an
// access point is a copy of that structure up to the part of its buffer in use. It takes only
// the plain case, a zlib stream whose header zlib accepts without a dictionary, and declines
// at anything else, so that zlib decides every outcome that is not a clean success.
#include <isa-l/igzip_lib.h>

#include <cstddef>
#include <cstring>
#include <new>

#include "archive/inflate/GZipFuncs.h"
#include "archive/inflate/fast_inflate.h"
#include "archive/inflate/inflate_cursor.h"
#include "platform/failure.h"

namespace zond {
namespace {

// The bytes of the state before its output buffer: all of it but the window's buffer.
constexpr size_t kStatePrefix = offsetof(inflate_state, tmp_out_buffer);

[[noreturn]] void RaiseOutOfMemory() { throw Failure(kOutOfMemory); }

std::unique_ptr<inflate_state> NewState() {
  auto* state = new (std::nothrow) inflate_state;
  if (state == nullptr) RaiseOutOfMemory();
  return std::unique_ptr<inflate_state>(state);
}

class FastCursor : public InflateCursor {
 public:
  explicit FastCursor(const PackedRegion& packed)
      : input_(*packed.source, packed.offset, packed.length), state_(NewState()), block_(NewBlock()) {
    isal_inflate_init(state_.get());
    state_->crc_flag = ISAL_ZLIB;  // header and Adler-32 trailer read and checked
  }
  // Goes on from a saved state (kStatePrefix bytes and the used part of the window's
  // buffer), which had consumed `consumed` packed bytes.
  FastCursor(const PackedRegion& packed, const std::string& saved, uint64_t consumed,
             uint64_t produced)
      : input_(*packed.source, packed.offset, packed.length), state_(NewState()), block_(NewBlock()) {
    std::memcpy(state_.get(), saved.data(), saved.size());
    state_->next_in = nullptr;
    state_->avail_in = 0;
    input_.Seek(consumed);
    produced_ = produced;
    header_checked_ = true;
  }

  size_t Inflate(unsigned char* out, size_t n) override {
    size_t made = 0;
    if (!header_checked_ && !CheckHeader()) return 0;
    inflate_state& s = *state_;
    while (made < n && ending_ == CursorEnding::kGoing) {
      if (s.avail_in == 0 && !input_ended_) Refill();
      s.next_out = out + made;
      s.avail_out = static_cast<uint32_t>(n - made);
      const uint32_t input_before = s.avail_in;
      const int result = isal_inflate(&s);
      const size_t got = (n - made) - s.avail_out;
      made += got;
      if (result != ISAL_DECOMP_OK && result != ISAL_END_INPUT && result != ISAL_OUT_OVERFLOW) {
        ending_ = CursorEnding::kDeclined;  // damaged data, a bad trailer: zlib says which
      } else if (s.block_state == ISAL_BLOCK_FINISH) {
        ending_ = CursorEnding::kStreamEnd;
      } else if (got == 0 && s.avail_in == input_before && (input_ended_ || s.avail_in > 0)) {
        ending_ = CursorEnding::kDeclined;  // cut short, or no progress
      }
    }
    produced_ += made;
    return made;
  }

  std::unique_ptr<AccessPoint> Mark() const override;
  bool fast() const override { return true; }
  size_t Footprint() const override { return sizeof(inflate_state) + kInputBlockSize; }

 private:
  static std::unique_ptr<unsigned char[]> NewBlock() {
    auto* block = new (std::nothrow) unsigned char[kInputBlockSize];
    if (block == nullptr) RaiseOutOfMemory();
    return std::unique_ptr<unsigned char[]>(block);
  }

  void Refill() {
    const size_t got = input_.Read(block_.get(), kInputBlockSize);
    state_->next_in = block_.get();
    state_->avail_in = static_cast<uint32_t>(got);
    input_ended_ = got == 0;
  }

  // The fast inflater is not asked to judge any header but the plain one.
  bool CheckHeader() {
    header_checked_ = true;
    Refill();
    if (state_->avail_in < 2 || !PlainZlibHeader(block_.get())) {
      ending_ = CursorEnding::kDeclined;
      return false;
    }
    return true;
  }

  ReadStream input_;
  std::unique_ptr<inflate_state> state_;
  std::unique_ptr<unsigned char[]> block_;
  bool input_ended_ = false;
  bool header_checked_ = false;

  friend class FastPoint;
};

class FastPoint : public AccessPoint {
 public:
  explicit FastPoint(const FastCursor& cursor)
      : AccessPoint(cursor.produced()),
        consumed_(cursor.input_.Position() - cursor.state_->avail_in) {
    const auto* bytes = reinterpret_cast<const char*>(cursor.state_.get());
    saved_.assign(bytes, kStatePrefix + static_cast<size_t>(cursor.state_->tmp_out_valid));
  }
  size_t Footprint() const override { return saved_.size(); }
  std::unique_ptr<InflateCursor> Resume(const PackedRegion& packed) const override {
    return std::make_unique<FastCursor>(packed, saved_, consumed_, produced());
  }

 private:
  uint64_t consumed_;
  std::string saved_;
};

std::unique_ptr<AccessPoint> FastCursor::Mark() const {
  try {
    return std::make_unique<FastPoint>(*this);
  } catch (const std::bad_alloc&) {
    RaiseOutOfMemory();
  }
}

}  // namespace

std::unique_ptr<InflateCursor> NewFastCursor(const PackedRegion& packed) {
  return std::make_unique<FastCursor>(packed);
}

}  // namespace zond
