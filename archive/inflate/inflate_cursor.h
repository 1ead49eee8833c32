// An inflation of one entry's zlib stream that can stop anywhere and be taken up again later:
// a cursor inflates forward from where it stands, and Mark copies its whole state (the
// inflater's state and its 32 KiB window) into an access point, from which a new cursor goes
// on exactly as this one would have. Two kinds: zlib's own, the judge of every outcome, and,
// where the build has one, the fast inflater's, which ends in kDeclined wherever anything but
// a plain, clean stream could follow, so that zlib decides there.
// A cursor reads its packed bytes itself, in blocks, from a byte source. REQUIRES: the source
// outlives every cursor and access point made on it; one thread uses a cursor at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "archive/format/byte_source.h"

namespace zond {

// Where a cursor stands after Inflate.
enum class CursorEnding {
  kGoing,      // more may come
  kStreamEnd,  // the stream ended and its check value was right
  kInputEnd,   // the packed bytes ended before the stream did
  kFailed,     // zlib found the data bad (code and detail tell how); the fast kind never fails
  kDeclined,   // the fast kind only: zlib must decide from here (or from an earlier point)
};

// The packed bytes of one stream: `length` bytes of `source` from `offset` on.
struct PackedRegion {
  const ByteSource* source = nullptr;
  uint64_t offset = 0;
  uint64_t length = 0;
};

class InflateCursor;

// A cursor's state at one place of its stream, kept to go on from there later.
class AccessPoint {
 public:
  virtual ~AccessPoint() = default;
  uint64_t produced() const { return produced_; }
  // The memory the point holds, for the budget of the caller.
  virtual size_t Footprint() const = 0;
  // A cursor that goes on from here, over the same packed region.
  virtual std::unique_ptr<InflateCursor> Resume(const PackedRegion& packed) const = 0;

 protected:
  explicit AccessPoint(uint64_t produced) : produced_(produced) {}

 private:
  uint64_t produced_;
};

class InflateCursor {
 public:
  virtual ~InflateCursor() = default;
  InflateCursor(const InflateCursor&) = delete;
  InflateCursor& operator=(const InflateCursor&) = delete;

  // Up to n more inflated bytes into out; fewer only when the ending is no longer kGoing.
  // Fails with "Stream read error" when the source ends inside the region (the cursor is then
  // of no further use), and with "Out of memory".
  virtual size_t Inflate(unsigned char* out, size_t n) = 0;
  // The cursor's state now. REQUIRES: ending() is kGoing. Fails with "Out of memory".
  virtual std::unique_ptr<AccessPoint> Mark() const = 0;
  // True for the fast kind (whose outcomes zlib must confirm).
  virtual bool fast() const = 0;
  // The memory the cursor holds, for the budget of the caller.
  virtual size_t Footprint() const = 0;

  uint64_t produced() const { return produced_; }
  CursorEnding ending() const { return ending_; }
  // For kFailed: zlib's result code and its own word on what was wrong (may be empty).
  int failure_code() const { return failure_code_; }
  const std::string& failure_detail() const { return failure_detail_; }

 protected:
  InflateCursor() = default;
  uint64_t produced_ = 0;
  CursorEnding ending_ = CursorEnding::kGoing;
  int failure_code_ = 0;
  std::string failure_detail_;
};

// zlib's cursor at the start of the stream. Fails with "Out of memory".
std::unique_ptr<InflateCursor> NewZlibCursor(const PackedRegion& packed);
// The fast inflater's cursor at the start of the stream; nullptr where the build has none.
std::unique_ptr<InflateCursor> NewFastCursor(const PackedRegion& packed);

}  // namespace zond
