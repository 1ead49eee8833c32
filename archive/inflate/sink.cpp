/*
 * Copies a stored range through one buffer of bounded size, with a call to PaceWork after each
 * piece, and turns failed allocations into the program's own Failure.
 */
#include "archive/inflate/sink.h"

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>

#include "platform/failure.h"
#include "platform/work_pauses.h"

namespace zond {

void Sink::AppendRange(const ByteSource& source, uint64_t offset, uint64_t count) {
  if (count == 0) return;
  // A range of 600000 bytes goes in reads of up to 262144, while one of 4096 gets a buffer of just
  // 4096.
  const size_t piece = static_cast<size_t>(std::min<uint64_t>(count, kCopyPieceSize));
  std::unique_ptr<char[]> buffer;
  try {
    buffer.reset(new char[piece]);
  } catch (const std::bad_alloc&) {
    throw Failure(kOutOfMemory);
  }
  ReadStream region(source, offset, count);
  while (const size_t got = region.Read(buffer.get(), piece)) {
    Append(buffer.get(), got);
    platform::PaceWork();
  }
}

void MemorySink::Append(const char* data, size_t n) {
  try {
    bytes_.append(data, n);
  } catch (const std::bad_alloc&) {
    throw Failure(kOutOfMemoryExpanding);
  } catch (const std::length_error&) {
    throw Failure(kOutOfMemoryExpanding);
  }
}

}  // namespace zond
