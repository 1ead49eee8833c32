#include "archive/inflate/deflate_block_rules.h"

namespace zond {
namespace {

// Bits least significant first from a bounded span, through a 64-bit buffer. Bits past the
// span's end read as 0, and taking them marks the reader cut.
class BitReader {
 public:
  BitReader(const unsigned char* data, size_t size, unsigned bit) : data_(data), size_(size) {
    Drop(bit);
  }
  uint32_t Peek(unsigned n) {  // n <= 32
    if (held_ < n) Refill();
    return static_cast<uint32_t>(buffer_ & ((uint64_t{1} << n) - 1));
  }
  void Drop(unsigned n) {
    if (held_ < n) Refill();
    if (held_ < n) {
      cut_ = true;
      buffer_ = 0, held_ = 0;
      return;
    }
    buffer_ >>= n, held_ -= n;
  }
  uint32_t Take(unsigned n) {
    const uint32_t value = Peek(n);
    Drop(n);
    return value;
  }
  void ToByteBoundary() { Drop(held_ & 7); }
  bool cut() const { return cut_; }

 private:
  void Refill() {
    while (held_ <= 56 && next_ < size_) buffer_ |= uint64_t{data_[next_++]} << held_, held_ += 8;
  }
  const unsigned char* data_;
  size_t size_;
  size_t next_ = 0;
  uint64_t buffer_ = 0;
  unsigned held_ = 0;
  bool cut_ = false;
};

enum class CodeSet { kCodeLengths, kLiteralLengths, kDistances };

// inftrees.c's test of a set of code lengths. A code-length set with no code at all passes
// there, but then every length reads as 0 and the block lacks its end-of-block code, which
// fails the stream as well.
bool SetTaken(const uint8_t* lengths, unsigned n, CodeSet set) {
  unsigned count[16] = {};
  for (unsigned i = 0; i < n; ++i) ++count[lengths[i]];
  unsigned longest = 15;
  while (longest >= 1 && count[longest] == 0) --longest;
  if (longest == 0) return set == CodeSet::kDistances;
  int left = 1;  // code space left at each length
  for (unsigned len = 1; len <= 15; ++len) {
    left = (left << 1) - static_cast<int>(count[len]);
    if (left < 0) return false;  // over-subscribed
  }
  return left == 0 || (set != CodeSet::kCodeLengths && longest == 1);
}

// The code-length code as a look-up of its next 7 bits. REQUIRES: a complete set.
class CodeLengthCode {
 public:
  explicit CodeLengthCode(const uint8_t* lengths) {
    unsigned count[8] = {}, next[8] = {};
    for (unsigned s = 0; s < 19; ++s) ++count[lengths[s]];
    count[0] = 0;
    for (unsigned len = 1, code = 0; len < 8; ++len) next[len] = code = (code + count[len - 1]) << 1;
    for (unsigned s = 0; s < 19; ++s) {
      const unsigned len = lengths[s];
      if (len == 0) continue;
      const unsigned code = next[len]++;
      unsigned reversed = 0;  // deflate sends a code's bits from its most significant on
      for (unsigned i = 0; i < len; ++i) reversed |= ((code >> i) & 1u) << (len - 1 - i);
      for (unsigned fill = reversed; fill < 128; fill += 1u << len) {
        symbol_[fill] = static_cast<uint8_t>(s);
        length_[fill] = static_cast<uint8_t>(len);
      }
    }
  }
  unsigned Read(BitReader& in) const {
    const unsigned pattern = in.Peek(7);
    in.Drop(length_[pattern]);
    return symbol_[pattern];
  }

 private:
  uint8_t symbol_[128] = {};
  uint8_t length_[128] = {};
};

BlockVerdict ReadDynamicCodes(BitReader& in) {
  const unsigned nlen = in.Take(5) + 257, ndist = in.Take(5) + 1, ncode = in.Take(4) + 4;
  if (in.cut()) return BlockVerdict::kCut;
  if (nlen > 286 || ndist > 30) return BlockVerdict::kRefused;
  static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  uint8_t code_lengths[19] = {};
  for (unsigned i = 0; i < ncode; ++i) code_lengths[kOrder[i]] = static_cast<uint8_t>(in.Take(3));
  if (in.cut()) return BlockVerdict::kCut;
  if (!SetTaken(code_lengths, 19, CodeSet::kCodeLengths)) return BlockVerdict::kRefused;
  const CodeLengthCode code(code_lengths);
  uint8_t lengths[286 + 30];
  unsigned have = 0;
  while (have < nlen + ndist) {
    const unsigned symbol = code.Read(in);
    if (symbol < 16) {
      lengths[have++] = static_cast<uint8_t>(symbol);
      continue;
    }
    uint8_t repeated = 0;
    unsigned copies = 0;
    if (symbol == 16) {
      if (have == 0) return in.cut() ? BlockVerdict::kCut : BlockVerdict::kRefused;
      repeated = lengths[have - 1];
      copies = 3 + in.Take(2);
    } else {
      copies = symbol == 17 ? 3 + in.Take(3) : 11 + in.Take(7);
    }
    if (in.cut()) return BlockVerdict::kCut;
    if (have + copies > nlen + ndist) return BlockVerdict::kRefused;
    while (copies-- > 0) lengths[have++] = repeated;
  }
  if (in.cut()) return BlockVerdict::kCut;
  if (lengths[256] == 0) return BlockVerdict::kRefused;  // no end-of-block code
  if (!SetTaken(lengths, nlen, CodeSet::kLiteralLengths)) return BlockVerdict::kRefused;
  if (!SetTaken(lengths + nlen, ndist, CodeSet::kDistances)) return BlockVerdict::kRefused;
  return BlockVerdict::kTaken;
}

}  // namespace

BlockHeader ReadBlockHeader(const unsigned char* data, size_t size, unsigned bit) {
  BitReader in(data, size, bit);
  BlockHeader header;
  header.last = in.Take(1) != 0;
  const uint32_t type = in.Take(2);
  if (in.cut()) return header;
  if (type == 0) {
    in.ToByteBoundary();
    const uint32_t length = in.Take(16), complement = in.Take(16);
    if (in.cut()) return header;
    header.verdict = length == (~complement & 0xFFFFu) ? BlockVerdict::kTaken : BlockVerdict::kRefused;
  } else if (type == 1) {
    header.verdict = BlockVerdict::kTaken;  // the fixed codes: nothing more to read
  } else if (type == 2) {
    header.verdict = ReadDynamicCodes(in);
  } else {
    header.verdict = BlockVerdict::kRefused;  // the reserved type
  }
  return header;
}

}  // namespace zond
