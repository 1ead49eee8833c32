// Entry inflation: turns a compressed entry's zlib stream into its unpacked bytes, in chunks
// of 50000 bytes, through zlib's inflate. The chunk buffer belongs to one call, so entries can
// be inflated on several threads at once.
#pragma once

#include <cstdint>

#include "archive/byte_source.h"
#include "archive/sink.h"
#include "platform/failure.h"

namespace zond {

inline constexpr uint32_t kChunkSize = 50000;
inline constexpr uint32_t kInputBlockSize = 65536;

// The message for a zlib result code ("Data error", "Need dictionary", ...).
const char* ZlibResultMessage(int code);

// The failure of the inflater: a zlib result code and the message the table gives it.
class DecompressionError : public Failure {
 public:
  explicit DecompressionError(int code) : Failure(ZlibResultMessage(code)), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// Appends exactly `size` unpacked bytes to output, read from packed at its position on, in
// chunks of kChunkSize; a size of 0 reads nothing. After the size-th byte the inflation goes
// on, discarding, only to find the stream's end, so the trailer is checked wherever it lies;
// packed bytes that end after the data are accepted, and bytes after the stream are ignored.
// `packed_size` is passed and not used: the end of `packed` bounds the input.
// Fails with "Data error" when the data is not a valid zlib stream, when it yields fewer than
// `size` bytes, or when the trailer is checked and does not match; "Need dictionary" for a
// preset dictionary; "Out of memory" when zlib cannot get memory.
void InflateEntry(ReadStream& packed, int32_t packed_size, uint32_t size, Sink& output);

}  // namespace zond
