// zlib's rules for the header of one deflate block, as its inflater applies them: the block
// type, a stored block's length and its complement, the sizes of a dynamic block's code sets,
// the code-length repeats, the end-of-block code, and the completeness of the code-length,
// literal/length and distance sets (over-subscribed and incomplete sets are refused, except
// that a distance set may have no code at all, and a literal/length or distance set may hold
// a single code of one bit). A header these rules take is one zlib reads and goes on from; one
// they refuse makes zlib fail the stream. Portable: no inflater is needed to ask.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zond {

enum class BlockVerdict {
  kTaken,    // zlib reads this header and goes on into the block's data
  kRefused,  // zlib fails the stream here
  kCut,      // the bytes given end within the header
};

struct BlockHeader {
  BlockVerdict verdict = BlockVerdict::kCut;
  bool last = false;  // the block's BFINAL bit
};

// The header of the block that starts `bit` bits (0 to 7) into data[0, size), bits taken least
// significant first, as deflate packs them. Nothing past the header is read.
BlockHeader ReadBlockHeader(const unsigned char* data, size_t size, unsigned bit);

// Enough bytes for any block header from its first byte on: 3 bits, 14 of set sizes, 19
// code-length lengths of 3 bits and 316 code lengths of at most 7 bits each (a repeat spends at
// most 14 bits on 3 or more of them), after up to 7 bits of the first byte.
inline constexpr size_t kMaxBlockHeaderBytes = (7 + 3 + 14 + 19 * 3 + 316 * 7 + 7) / 8;

}  // namespace zond
