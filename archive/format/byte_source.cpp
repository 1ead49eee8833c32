#include "archive/format/byte_source.h"

#include <algorithm>
#include <cstring>

#include "platform/failure.h"

namespace zond {

size_t MemorySource::ReadAt(uint64_t pos, void* buffer, size_t n) const {
  if (pos >= bytes_.size()) return 0;
  const size_t available = static_cast<size_t>(bytes_.size() - pos);
  const size_t count = std::min(n, available);
  std::memcpy(buffer, bytes_.data() + pos, count);
  return count;
}

size_t ReadStream::Read(void* buffer, size_t n) {
  if (position_ >= length_) return 0;
  const uint64_t left = length_ - position_;
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(n, left));
  // A source delivers less only at its end, and the region was promised by the archive.
  if (source_.ReadAt(begin_ + position_, buffer, wanted) != wanted) throw Failure(kStreamReadError);
  position_ += wanted;
  return wanted;
}

}  // namespace zond
