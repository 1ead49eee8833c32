// Entry inflation: turns a compressed entry's zlib stream into its unpacked bytes, in chunks
// of 50000 bytes, through zlib's inflate. The chunk buffer belongs to one call, so entries can
// be inflated on several threads at once.
#pragma once

#include <cstdint>

#include "archive/byte_source.h"
#include "archive/sink.h"

namespace zond {

inline constexpr uint32_t kChunkSize = 50000;
inline constexpr uint32_t kInputBlockSize = 65536;

// The message for a zlib result code ("Data error", "Need dictionary", ...).
const char* ZlibResultMessage(int code);

// Appends exactly `size` unpacked bytes to output, read from packed at its position on.
// `packed_size` is passed and not used: the end of `packed` bounds the input.
// Fails with "Data error" when the data is not a valid zlib stream, when it yields fewer than
// `size` bytes, or when the trailer is checked and does not match; "Need dictionary" for a
// preset dictionary; "Out of memory" when zlib cannot get memory.
void InflateEntry(ReadStream& packed, int32_t packed_size, uint32_t size, Sink& output);

}  // namespace zond
