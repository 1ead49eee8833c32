/*
 * Builds deflate block headers bit by bit and checks that ReadBlockHeader gives the verdict
 * written beside each one, and that zlib agrees wherever the header starts on a byte. A list of
 * code lengths goes through Lengths to become code-length symbols, then through Header and
 * BitWriter to become bytes. Those bytes go to ReadBlockHeader and, with padding, to ZlibOnHeader.
 * A second test cuts a real stream short to see kCut.
 */
#include "archive/inflate/deflate_block_rules.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "archive/testing/zlib_fixtures.h"

namespace zond {
namespace {

// Writes deflate's bits: values least significant bit first, Huffman codes most significant
// first.
class BitWriter {
 public:
  BitWriter& Bits(uint32_t value, unsigned n) {
    for (unsigned i = 0; i < n; ++i) Bit((value >> i) & 1);
    return *this;
  }
  // The loop runs from bit n - 1 down to 0, so a length of 0 writes nothing.
  BitWriter& Code(uint32_t code, unsigned n) {
    for (unsigned i = n; i-- > 0;) Bit((code >> i) & 1);
    return *this;
  }
  std::string bytes() const { return bytes_; }

 private:
  // A fresh zero byte is added whenever bits_ reaches a multiple of 8, so OR is enough to set a
  // bit, and the unused high bits of the last byte stay 0.
  void Bit(uint32_t b) {
    if (bits_ % 8 == 0) bytes_.push_back('\0');
    bytes_.back() = static_cast<char>(bytes_.back() | (b << (bits_ % 8)));
    ++bits_;
  }
  std::string bytes_;
  size_t bits_ = 0;
};

// A dynamic block header: the code-length code given by its 19 lengths (in symbol order), then
// the literal/length and distance lengths as code-length symbols with their extra bits.
struct Dynamic {
  unsigned nlen = 257, ndist = 1;
  std::vector<unsigned> code_lengths;               // 19, by symbol
  std::vector<std::pair<unsigned, unsigned>> symbols;  // code-length symbol, extra bits
};

// Writes what it is given without checking it, so that refused headers can be built too: symbols
// may overrun nlen + ndist or use a repeat first. It needs 19 code_lengths of at most 7 each,
// since they index count and go out in 3 bits.
std::string Header(const Dynamic& d, bool last = true, unsigned lead_bits = 0) {
  static const unsigned kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  BitWriter w;
  // The 15 stands for 15 + 4 = 19 code-length lengths, so all are sent, zeros included. The 5-bit
  // fields hold 0 to 31, which leaves room for the refused sizes: 287 is sent as 30, and 31
  // distances as 30.
  w.Bits(0, lead_bits).Bits(last, 1).Bits(2, 2).Bits(d.nlen - 257, 5).Bits(d.ndist - 1, 5).Bits(15, 4);
  for (unsigned s : kOrder) w.Bits(d.code_lengths[s], 3);
  // Canonical codes of the code-length code.
  unsigned count[8] = {}, next[8] = {};
  for (unsigned len : d.code_lengths) ++count[len];
  // Unused symbols must not take up code space; left in, they would shift every first code.
  count[0] = 0;
  // For FourCodes() next[2] is 0, and symbols 0, 1, 8 and 18 get the codes 00, 01, 10 and 11 in
  // turn.
  for (unsigned len = 1, code = 0; len < 8; ++len) next[len] = code = (code + count[len - 1]) << 1;
  std::vector<unsigned> codes(19);
  for (unsigned s = 0; s < 19; ++s)
    if (d.code_lengths[s] != 0) codes[s] = next[d.code_lengths[s]]++;
  // Extra bits by symbol: 16 takes 2, 17 takes 3 and 18 takes 7.
  const unsigned kExtra[19] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
  for (auto [symbol, extra] : d.symbols) {
    w.Code(codes[symbol], d.code_lengths[symbol]).Bits(extra, kExtra[symbol]);
  }
  return w.bytes();
}

// Code-length code: 0, 1, 8 and 18 of two bits each (complete).
std::vector<unsigned> FourCodes() {
  std::vector<unsigned> lengths(19, 0);
  lengths[0] = lengths[1] = lengths[8] = lengths[18] = 2;
  return lengths;
}

// Code lengths as code-length symbols of FourCodes(): each 0, 1 or 8 as itself, runs of 11 or
// more zeros as 18.
std::vector<std::pair<unsigned, unsigned>> Lengths(std::vector<unsigned> lengths) {
  std::vector<std::pair<unsigned, unsigned>> symbols;
  for (size_t i = 0; i < lengths.size();) {
    size_t run = 0;
    while (i + run < lengths.size() && lengths[i + run] == 0 && run < 138) ++run;
    // Symbol 18 covers 11 to 138 zeros, its 7 extra bits holding run - 11. So 256 zeros become a
    // run of 138 (extra 127) and one of 118 (extra 107), while a run under 11 goes out one zero at
    // a time.
    if (run >= 11) {
      symbols.push_back({18, static_cast<unsigned>(run - 11)});
      i += run;
      continue;
    }
    symbols.push_back({lengths[i], 0});
    ++i;
  }
  return symbols;
}

// zlib's word on a header: reading raw deflate with Z_TREES stops right after it; "" when zlib
// goes on into the block.
std::string ZlibOnHeader(const std::string& bytes) {
  z_stream z{};
  // Negative window bits select raw deflate, with no zlib header or trailer around it.
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  // The zero bytes keep zlib from running out of input at the end of a short header. Without an
  // error it would return an empty word, which reads as taken.
  std::string input = bytes + std::string(8, '\0');
  char out[1024];
  z.next_in = reinterpret_cast<Bytef*>(input.data());
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = reinterpret_cast<Bytef*>(out);
  z.avail_out = sizeof out;
  const int result = inflate(&z, Z_TREES);
  // Only Z_DATA_ERROR counts as a refusal; any other result gives the empty word.
  std::string word = result == Z_DATA_ERROR ? (z.msg ? z.msg : "?") : "";
  inflateEnd(&z);
  return word;
}

TEST(ReadBlockHeader, FollowsZlibOnEveryRule) {
  // Length 8 has room for 256 codes, so the 257th takes SetTaken's left to -1.
  std::vector<unsigned> literals(257, 8);  // 257 codes of 8 bits: over-subscribed
  std::vector<unsigned> complete(257, 0);
  for (unsigned s = 0; s < 256; ++s) complete[s] = 8;
  complete[255] = 0, complete[256] = 8;  // 255 codes of 8 bits and one more: 256, complete
  std::vector<unsigned> incomplete = complete;
  incomplete[10] = 0;                            // one code of 8 bits missing
  std::vector<unsigned> end_only(257, 0);
  end_only[256] = 1;                             // a single code of one bit
  std::vector<unsigned> no_end = complete;
  // The code moves from 256 to 255, so the set stays complete with 256 codes of 8 bits and only
  // the missing end-of-block code can cause the refusal.
  no_end[256] = 0, no_end[255] = 8;
  // Both sets form one list, as in the header, where a run of zeros may cross from the
  // literal/lengths into the distances.
  auto with_distances = [](std::vector<unsigned> lengths, std::vector<unsigned> distances) {
    lengths.insert(lengths.end(), distances.begin(), distances.end());
    return Lengths(lengths);
  };
  std::vector<unsigned> one_bit_code_lengths(19, 0);
  one_bit_code_lengths[8] = 1;  // a single code-length code: incomplete, refused

  // Each refused case is meant to break one rule. In the zero run case, for example, 257 + 1 = 258
  // lengths are due, and the second run of 138 already reaches 276.
  const struct {
    const char* what;
    std::string bytes;
    unsigned lead_bits;
    BlockVerdict verdict;
  } cases[] = {
      {"stored, length and complement", std::string("\x01\x03\x00\xfc\xff", 5), 0, BlockVerdict::kTaken},
      {"stored, complement wrong", std::string("\x01\x03\x00\xfd\xff", 5), 0, BlockVerdict::kRefused},
      {"stored after five lead bits", BitWriter().Bits(0, 5).Bits(1, 1).Bits(0, 2).Bits(3, 16).Bits(0xfffc, 16).bytes(), 5, BlockVerdict::kTaken},
      {"fixed codes", std::string("\x03", 1), 0, BlockVerdict::kTaken},
      {"the reserved type", std::string("\x07\x00", 2), 0, BlockVerdict::kRefused},
      {"dynamic, complete sets", Header({257, 1, FourCodes(), with_distances(complete, {1})}), 0, BlockVerdict::kTaken},
      {"dynamic after three lead bits", Header({257, 1, FourCodes(), with_distances(complete, {1})}, true, 3), 3, BlockVerdict::kTaken},
      {"over-subscribed literal/lengths", Header({257, 1, FourCodes(), with_distances(literals, {1})}), 0, BlockVerdict::kRefused},
      {"incomplete literal/lengths", Header({257, 1, FourCodes(), with_distances(incomplete, {1})}), 0, BlockVerdict::kRefused},
      {"end-of-block alone, one bit", Header({257, 1, FourCodes(), with_distances(end_only, {0})}), 0, BlockVerdict::kTaken},
      {"no end-of-block code", Header({257, 1, FourCodes(), with_distances(no_end, {1})}), 0, BlockVerdict::kRefused},
      {"no distance code at all", Header({257, 1, FourCodes(), with_distances(complete, {0})}), 0, BlockVerdict::kTaken},
      {"two distance codes of one bit", Header({257, 2, FourCodes(), with_distances(complete, {1, 1})}), 0, BlockVerdict::kTaken},
      {"one distance code of eight bits", Header({257, 2, FourCodes(), with_distances(complete, {0, 8})}), 0, BlockVerdict::kRefused},
      {"incomplete code-length code", Header({257, 1, one_bit_code_lengths, {{8, 0}}}), 0, BlockVerdict::kRefused},
      {"a repeat with nothing before it", Header({257, 1, [] { auto l = FourCodes(); l[16] = 2; l[18] = 0; return l; }(), {{16, 0}}}), 0, BlockVerdict::kRefused},
      {"a zero run past the last length", Header({257, 1, FourCodes(), {{18, 127}, {18, 127}, {18, 127}}}), 0, BlockVerdict::kRefused},
      {"287 literal/length codes", Header({287, 1, FourCodes(), with_distances(std::vector<unsigned>(287, 0), {1})}), 0, BlockVerdict::kRefused},
      {"31 distance codes", Header({257, 31, FourCodes(), with_distances(complete, std::vector<unsigned>(31, 0))}), 0, BlockVerdict::kRefused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const BlockHeader header =
        ReadBlockHeader(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), c.lead_bits);
    EXPECT_EQ(header.verdict, c.verdict);
    // zlib starts on a byte: it judges the cases without lead bits.
    if (c.lead_bits == 0) {
      const std::string word = ZlibOnHeader(c.bytes);
      // zlib is held to the expected verdict, not to the one ReadBlockHeader returned, so a
      // failure shows which of the two differs. This works only while the table has no kCut case,
      // as zlib's word cannot tell a cut from a refusal.
      EXPECT_EQ(word.empty(), c.verdict == BlockVerdict::kTaken) << word;
    }
  }
}

TEST(ReadBlockHeader, SaysWhenTheBytesEndWithinTheHeader) {
  const std::string stream = testing::RawDeflate(testing::CompressibleBytes(5000));
  const auto* bytes = reinterpret_cast<const unsigned char*>(stream.data());
  EXPECT_EQ(ReadBlockHeader(bytes, stream.size(), 0).verdict, BlockVerdict::kTaken);
  EXPECT_TRUE(ReadBlockHeader(bytes, stream.size(), 0).last);
  // Each cut has to fall inside the header, so the fixture's header must be longer than 20 bytes.
  for (size_t cut : {size_t{0}, size_t{1}, size_t{5}, size_t{20}}) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(ReadBlockHeader(bytes, cut, 0).verdict, BlockVerdict::kCut);
  }
  // A stored block cut within its length: after the 3 header bits and the skip to the next byte,
  // only 8 of the 16 length bits are there.
  EXPECT_EQ(ReadBlockHeader(reinterpret_cast<const unsigned char*>("\x01\x03"), 2, 0).verdict,
            BlockVerdict::kCut);
}

}  // namespace
}  // namespace zond
