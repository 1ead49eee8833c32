// Entry inflation: turns a compressed entry's zlib stream into its unpacked bytes, in chunks
// of 50000 bytes, through zlib's inflate. One loop (InflateStream) serves the unpacker
// (InflateEntry: exactly the entry's size) and the verifier (CountInflatedBytes: everything to
// the stream's end). The buffers belong to one call, so entries can be inflated on several
// threads at once.
#pragma once

#include <cstdint>
#include <string>

#include "archive/byte_source.h"
#include "archive/sink.h"
#include "platform/failure.h"

namespace zond {

inline constexpr uint32_t kChunkSize = 50000;
inline constexpr uint32_t kInputBlockSize = 65536;

// The message for a zlib result code ("Data error", "Need dictionary", ...).
const char* ZlibResultMessage(int code);

// The failure of the inflater: a zlib result code and the message the table gives it, plus
// zlib's own word on what was wrong (empty when zlib gave none).
class DecompressionError : public Failure {
 public:
  explicit DecompressionError(int code, std::string detail = {})
      : Failure(ZlibResultMessage(code)), code_(code), detail_(std::move(detail)) {}
  int code() const { return code_; }
  const std::string& detail() const { return detail_; }

 private:
  int code_;
  std::string detail_;
};

// How an inflation ended: the stream's end was reached (its trailer checked), or the packed
// bytes ended first.
enum class InflateEnding { kStreamEnd, kInputEnd };

struct InflateResult {
  uint64_t produced = 0;  // every byte the stream yielded, the discarded ones included
  InflateEnding ending = InflateEnding::kInputEnd;
};

// Inflates the zlib stream read from packed at its position on. Its first `wanted` bytes go
// to output in chunks of min(kChunkSize, bytes still wanted); a chunk is appended only once
// it is filled whole, so a stream that ends early appends nothing of its last chunk. Past
// `wanted` the inflation goes on, discarding, to the stream's end or the end of the input.
// Fails with DecompressionError for bad data or a preset dictionary (there is none to give),
// "Out of memory" when zlib cannot get memory, and as packed.Read fails.
InflateResult InflateStream(ReadStream& packed, uint64_t wanted, Sink& output);

// InflateStream that keeps nothing: how many bytes the stream yields, and how it ends.
InflateResult CountInflatedBytes(ReadStream& packed);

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
