// Entry inflation: turns a compressed entry's zlib stream into its unpacked bytes. zlib's
// inflate decides every outcome: one loop (InflateStream, chunks of 50000 bytes) serves the
// unpacker (InflateEntry: exactly the entry's size, the trailer looked for within a bounded
// search) and the verifier (CountInflatedBytes: everything to the stream's end). Where the
// build has a fast inflater (fast_inflate.h), InflateEntry tries it first and takes its result
// only when it is the one zlib would give. The buffers belong to one call (or one thread), so
// entries can be inflated on several threads at once.
#pragma once

#include <cstdint>
#include <string>

#include "archive/format/byte_source.h"
#include "archive/inflate/sink.h"
#include "platform/failure.h"

namespace zond {

inline constexpr uint32_t kChunkSize = 50000;
inline constexpr uint32_t kInputBlockSize = 65536;
// How far past an entry's size the inflation goes on, discarding, to find the stream's end.
inline constexpr uint64_t kTrailerSearchLimit = uint64_t{1} << 20;

// The message for a zlib result code ("Data error", "Need dictionary", ...).
const char* ZlibResultMessage(int code);

// The failure of the inflater: a zlib result code and the message the table gives it (what
// the window shows), plus zlib's own word on what was wrong as the failure's reason (empty when
// zlib gave none), which the command line adds: "Data error (incorrect data check)".
class DecompressionError : public Failure {
 public:
  explicit DecompressionError(int code, std::string detail = {})
      : Failure(ZlibResultMessage(code), "", std::move(detail)), code_(code) {}
  int code() const { return code_; }
  const std::string& detail() const { return reason(); }

 private:
  int code_;
};

// "Data error" for a stream that yields fewer bytes than the entry's size, saying so as its
// reason ("it inflates to N bytes, short of its size S").
DecompressionError InflatesShort(uint64_t produced, uint64_t size);

// How an inflation ended: the stream's end was reached (its trailer checked), the packed
// bytes ended first, or the search for the end stopped at its limit with the stream going on.
enum class InflateEnding { kStreamEnd, kInputEnd, kSearchLimit };

struct InflateResult {
  uint64_t produced = 0;  // every byte the stream yielded, the discarded ones included
  InflateEnding ending = InflateEnding::kInputEnd;
};

// Inflates the zlib stream read from packed at its position on. Its first `wanted` bytes go
// to output in chunks of min(kChunkSize, bytes still wanted); a chunk is appended only once
// it is filled whole, so a stream that ends early appends nothing of its last chunk. Past
// `wanted` the inflation goes on, discarding, to the stream's end or the end of the input,
// but for at most `search` more bytes: data beyond that is never looked at.
// Fails with DecompressionError for bad data or a preset dictionary (there is none to give),
// "Out of memory" when zlib cannot get memory, and as packed.Read fails.
InflateResult InflateStream(ReadStream& packed, uint64_t wanted, Sink& output,
                            uint64_t search = UINT64_MAX);

// InflateStream that keeps nothing: how many bytes the stream yields, and how it ends.
InflateResult CountInflatedBytes(ReadStream& packed);

// Which inflater gave an entry's bytes.
enum class Inflater { kFast, kZlib };

// Appends exactly `size` unpacked bytes to output, read from packed at its position on; a size
// of 0 reads nothing. After the size-th byte the inflation goes on, discarding, for at most
// kTrailerSearchLimit more bytes to find the stream's end: a trailer found within that is
// checked; a stream still going after that is accepted, as packed bytes that end after the
// data are, and bytes after the stream are ignored. `packed_size` is passed and not used: the
// end of `packed` bounds the input.
// The fast inflater goes first (unless zlib_only, the build has none, or output is not
// Restartable); when its result is not the plain one it declines, output is restarted, and
// zlib inflates the entry again from the start in chunks of kChunkSize and decides. Returns
// the inflater whose result was taken.
// Fails with "Data error" when the data is not a valid zlib stream, when it yields fewer than
// `size` bytes, or when the trailer is checked and does not match; "Need dictionary" for a
// preset dictionary; "Out of memory" when zlib cannot get memory; as output fails.
Inflater InflateEntry(ReadStream& packed, int32_t packed_size, uint32_t size, Sink& output,
                      bool zlib_only = false);

}  // namespace zond
