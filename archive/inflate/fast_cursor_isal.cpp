// The fast inflater's cursor: ISA-L made as strict as zlib (strict_isal.h), the same inflation
// as the unpacker's fast path, so that it never gives bytes of a stream that zlib refuses. An
// access point is the inflation's saved state (ISA-L's state within a block, the history, the
// check value so far). It declines at anything but a plain stream that ends cleanly, so that
// zlib decides every outcome that is not a clean success.
#include <memory>
#include <new>
#include <utility>

#include "archive/inflate/GZipFuncs.h"
#include "archive/inflate/inflate_cursor.h"
#include "archive/inflate/strict_isal.h"
#include "platform/failure.h"

namespace zond {
namespace {

std::unique_ptr<StrictIsalMemory> NewMemory() {
  std::unique_ptr<StrictIsalMemory> memory = StrictIsalMemory::New(kInputBlockSize);
  if (!memory) throw Failure(kOutOfMemory);
  return memory;
}

class FastCursor : public InflateCursor {
 public:
  explicit FastCursor(const PackedRegion& packed)
      : input_(*packed.source, packed.offset, packed.length),
        memory_(NewMemory()),
        inflation_(*memory_, [this](unsigned char* buffer, size_t n) { return input_.Read(buffer, n); }) {}
  // Goes on from a saved state.
  FastCursor(const PackedRegion& packed, const StrictIsalInflation::Saved& saved)
      : input_(*packed.source, packed.offset, packed.length),
        memory_(NewMemory()),
        inflation_(*memory_, [this](unsigned char* buffer, size_t n) { return input_.Read(buffer, n); },
                   saved) {
    input_.Seek(saved.consumed);  // read first by the next Inflate
    produced_ = saved.produced;
  }

  size_t Inflate(unsigned char* out, size_t n) override {
    const size_t made = inflation_.Inflate(out, n);
    produced_ += made;
    switch (inflation_.ending()) {
      case StrictIsalInflation::Ending::kGoing:
        break;
      case StrictIsalInflation::Ending::kStreamEnd:
        ending_ = CursorEnding::kStreamEnd;
        break;
      case StrictIsalInflation::Ending::kDeclined:
        ending_ = CursorEnding::kDeclined;  // zlib says what it is
        break;
    }
    return made;
  }

  std::unique_ptr<AccessPoint> Mark() const override;
  bool fast() const override { return true; }
  size_t Footprint() const override { return memory_->Footprint(); }

 private:
  ReadStream input_;
  std::unique_ptr<StrictIsalMemory> memory_;
  StrictIsalInflation inflation_;

  friend class FastPoint;
};

class FastPoint : public AccessPoint {
 public:
  explicit FastPoint(StrictIsalInflation::Saved saved)
      : AccessPoint(saved.produced), saved_(std::move(saved)) {}
  size_t Footprint() const override { return saved_.Footprint(); }
  std::unique_ptr<InflateCursor> Resume(const PackedRegion& packed) const override {
    return std::make_unique<FastCursor>(packed, saved_);
  }

 private:
  StrictIsalInflation::Saved saved_;
};

std::unique_ptr<AccessPoint> FastCursor::Mark() const {
  StrictIsalInflation::Saved saved = inflation_.Save();
  try {
    return std::make_unique<FastPoint>(std::move(saved));
  } catch (const std::bad_alloc&) {
    throw Failure(kOutOfMemory);
  }
}

}  // namespace

std::unique_ptr<InflateCursor> NewFastCursor(const PackedRegion& packed) {
  return std::make_unique<FastCursor>(packed);
}

}  // namespace zond
