/*
 * Makes packed streams by driving zlib directly, and repeatable contents to put in them. Deflate
 * packs a whole string in one call for the gzip, raw and dictionary forms, while the block and
 * zero-filled streams run their own loops because they need flushes or input fed in portions. An
 * unexpected zlib result while packing goes to AbortTest, whereas ZlibInflatablePrefix takes an
 * inflate error as the end of its result. Contents depend only on length and seed.
 */
#include "archive/testing/zlib_fixtures.h"

#include <zlib.h>

#include <iterator>

#include "platform/failure.h"
#include "platform/testing/test_folder.h"

namespace zond::testing {
namespace {

// deflate with the given window bits (15 zlib, 31 gzip, -15 raw) and an optional dictionary.
std::string Deflate(const std::string& data, int window_bits, const std::string* dictionary) {
  // Zeroed fields make zlib use its default allocator.
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY) != Z_OK) AbortTest("deflateInit2");
  // For a zlib stream the dictionary must be set after the init and before the first deflate call,
  // since the header records its checksum.
  if (dictionary && deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary->data()),
                                         static_cast<uInt>(dictionary->size())) != Z_OK) {
    AbortTest("deflateSetDictionary");
  }
  // deflateBound leaves room for the whole stream, so the single Z_FINISH call below can reach
  // Z_STREAM_END.
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) AbortTest("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A xorshift step: state 1 becomes 270369. State 0 would stay 0 forever, so the callers add a
// constant that keeps seed 0 away from it.
uint32_t NextRandom(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

}  // namespace

std::string ZlibCompress(const std::string& data, int level) {
  // Holds the capacity going in and the packed size coming out of compress2.
  uLongf length = compressBound(static_cast<uLong>(data.size()));
  std::string out(length, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &length,
                reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                level) != Z_OK) {
    AbortTest("compress2");
  }
  out.resize(length);
  return out;
}

std::string ZlibCompressWithDictionary(const std::string& data, const std::string& dictionary) {
  return Deflate(data, 15, &dictionary);
}

std::string ZlibCompressInBlocks(const std::string& data, size_t piece, int level) {
  z_stream z{};
  if (deflateInit(&z, level) != Z_OK) AbortTest("deflateInit");
  // Each flush adds a few bytes that compressBound does not count, hence 16 more per piece. The
  // piece size must not be 0, which would break this division and the loop.
  std::string out(compressBound(static_cast<uLong>(data.size())) + data.size() / piece * 16 + 64, '\0');
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  for (size_t at = 0; at < data.size(); at += piece) {
    const size_t n = std::min(piece, data.size() - at);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + at));
    z.avail_in = static_cast<uInt>(n);
    if (deflate(&z, Z_PARTIAL_FLUSH) != Z_OK) AbortTest("deflate");
  }
  // No input is left; this call writes the final block and the trailer. For empty data it is the
  // only deflate call.
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) AbortTest("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string ZlibCompressZeros(uint64_t n) {
  z_stream z{};
  if (deflateInit(&z, 1) != Z_OK) AbortTest("deflateInit");
  const std::string zeros(1 << 20, '\0');
  std::string out;
  std::string piece(1 << 16, '\0');
  int flush = Z_NO_FLUSH;
  do {
    // Refills only once zlib has used up the last portion, and not after Z_FINISH, which must be
    // repeated until the stream ends. For n = 1572864 the portions are 1048576 and 524288, the
    // second with Z_FINISH; n = 0 finishes at once.
    if (z.avail_in == 0 && flush == Z_NO_FLUSH) {
      const uint64_t next = std::min<uint64_t>(n, zeros.size());
      n -= next;
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
      z.avail_in = static_cast<uInt>(next);
      if (n == 0) flush = Z_FINISH;
    }
    z.next_out = reinterpret_cast<Bytef*>(piece.data());
    z.avail_out = static_cast<uInt>(piece.size());
    const int result = deflate(&z, flush);
    if (result == Z_STREAM_ERROR) AbortTest("deflate");
    out.append(piece.data(), piece.size() - z.avail_out);
    if (result == Z_STREAM_END) break;
  } while (true);
  deflateEnd(&z);
  return out;
}

std::string GzipCompress(const std::string& data) { return Deflate(data, 31, nullptr); }

std::string RawDeflate(const std::string& data) { return Deflate(data, -15, nullptr); }

std::string ZlibInflatablePrefix(const std::string& packed) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) AbortTest("inflateInit");
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  std::string out;
  std::string piece(1 << 16, '\0');
  int result = Z_OK;
  while (result == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(piece.data());
    z.avail_out = static_cast<uInt>(piece.size());
    result = inflate(&z, Z_NO_FLUSH);
    // Appended before the result is tested, so bytes made by the call that fails or ends the
    // stream are kept. Truncated input ends the loop too, with Z_BUF_ERROR.
    out.append(piece.data(), piece.size() - z.avail_out);
  }
  inflateEnd(&z);
  return out;
}

std::string CompressibleBytes(size_t n, uint32_t seed) {
  static const char* const kWords[] = {"halvorn ", "zond ", "archive ", "entry ", "music/",
                                       "theme.ogg\n", "texture ", "0123456789 "};
  std::string out;
  // The longest word has 11 characters, so the last one overshoots n by at most 10 and no regrowth
  // is needed.
  out.reserve(n + 16);
  uint32_t state = seed * 2654435761u + 1;
  while (out.size() < n) out += kWords[NextRandom(state) % std::size(kWords)];
  out.resize(n);
  return out;
}

std::string IncompressibleBytes(size_t n, uint32_t seed) {
  std::string out(n, '\0');
  uint32_t state = seed * 2246822519u + 7;
  for (char& c : out) c = static_cast<char>(NextRandom(state) >> 13);
  return out;
}

// Exceptions of other types pass through to the caller.
std::string FailureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "";
}

}  // namespace zond::testing
