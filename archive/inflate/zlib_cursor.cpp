// zlib's cursor: one inflater over the packed region, its state copied whole (inflateCopy:
// the state, the bits it holds and its window) to make an access point.
#include <zlib.h>

#include <new>

#include "archive/inflate/GZipFuncs.h"
#include "archive/inflate/inflate_cursor.h"
#include "platform/failure.h"

namespace zond {
namespace {

// zlib's state (a few KiB) and its window, for the budget of the access points.
constexpr size_t kZlibStateFootprint = (size_t{7} << 10) + (size_t{1} << 15);

[[noreturn]] void RaiseOutOfMemory() { throw Failure(kOutOfMemory); }

class ZlibPoint;

class ZlibCursor : public InflateCursor {
 public:
  explicit ZlibCursor(const PackedRegion& packed)
      : input_(*packed.source, packed.offset, packed.length), block_(NewBlock()) {
    if (inflateInit(&z_) != Z_OK) RaiseOutOfMemory();
  }
  // Goes on from a copy of another inflater's state, which had consumed `consumed` bytes.
  ZlibCursor(const PackedRegion& packed, z_stream& saved, uint64_t consumed, uint64_t produced)
      : input_(*packed.source, packed.offset, packed.length), block_(NewBlock()) {
    if (inflateCopy(&z_, &saved) != Z_OK) RaiseOutOfMemory();
    z_.next_in = block_.get();
    z_.avail_in = 0;
    input_.Seek(consumed);
    produced_ = produced;
  }
  ~ZlibCursor() override { inflateEnd(&z_); }

  size_t Inflate(unsigned char* out, size_t n) override {
    z_.next_out = out;
    z_.avail_out = static_cast<uInt>(n);
    while (z_.avail_out > 0 && ending_ == CursorEnding::kGoing) Step();
    const size_t made = n - z_.avail_out;
    produced_ += made;
    return made;
  }

  std::unique_ptr<AccessPoint> Mark() const override;
  bool fast() const override { return false; }
  size_t Footprint() const override { return kZlibStateFootprint + kInputBlockSize; }

 private:
  static std::unique_ptr<unsigned char[]> NewBlock() {
    auto* block = new (std::nothrow) unsigned char[kInputBlockSize];
    if (block == nullptr) RaiseOutOfMemory();
    return std::unique_ptr<unsigned char[]>(block);
  }

  void Step() {
    if (z_.avail_in == 0 && !input_ended_) {
      const size_t got = input_.Read(block_.get(), kInputBlockSize);
      z_.next_in = block_.get();
      z_.avail_in = static_cast<uInt>(got);
      input_ended_ = got == 0;
    }
    const int result = inflate(&z_, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      ending_ = CursorEnding::kStreamEnd;
    } else if (result == Z_BUF_ERROR) {
      // No progress with room to write: every packed byte is used and the stream goes on.
      ending_ = CursorEnding::kInputEnd;
    } else if (result == Z_MEM_ERROR) {
      RaiseOutOfMemory();
    } else if (result == Z_NEED_DICT || result < 0) {
      ending_ = CursorEnding::kFailed;
      failure_code_ = result;
      failure_detail_ = z_.msg != nullptr ? z_.msg : "";
    }
  }

  ReadStream input_;
  std::unique_ptr<unsigned char[]> block_;
  z_stream z_{};
  bool input_ended_ = false;

  friend class ZlibPoint;
};

// A copy of a zlib inflater's state. The copy keeps its address (zlib's state points back
// at its stream), so it lives on the heap inside the point.
class ZlibPoint : public AccessPoint {
 public:
  explicit ZlibPoint(const ZlibCursor& cursor)
      : AccessPoint(cursor.produced()), consumed_(cursor.input_.Position() - cursor.z_.avail_in) {
    if (inflateCopy(&saved_, const_cast<z_stream*>(&cursor.z_)) != Z_OK) RaiseOutOfMemory();
  }
  ~ZlibPoint() override { inflateEnd(&saved_); }
  size_t Footprint() const override { return kZlibStateFootprint; }
  std::unique_ptr<InflateCursor> Resume(const PackedRegion& packed) const override {
    return std::make_unique<ZlibCursor>(packed, saved_, consumed_, produced());
  }

 private:
  uint64_t consumed_;
  mutable z_stream saved_{};  // inflateCopy takes its source as non-const
};

std::unique_ptr<AccessPoint> ZlibCursor::Mark() const { return std::make_unique<ZlibPoint>(*this); }

}  // namespace

std::unique_ptr<InflateCursor> NewZlibCursor(const PackedRegion& packed) {
  return std::make_unique<ZlibCursor>(packed);
}

#ifndef ZOND_HAVE_FAST_INFLATER
std::unique_ptr<InflateCursor> NewFastCursor(const PackedRegion&) { return nullptr; }
#endif

}  // namespace zond
