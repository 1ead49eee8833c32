// Test-only packed data: zlib streams made with compress2 and deflate (plain, with a preset
// dictionary, as a gzip member or as raw deflate), reproducible contents, and the text of a
// Failure. The file helpers are platform/testing/test_folder.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zond::testing {

// A zlib stream (header, deflate data, Adler-32 trailer) made by compress2.
std::string ZlibCompress(const std::string& data, int level = 6);
// A zlib stream whose blocks end after every `piece` bytes of data, each followed by the empty
// fixed-code block of a partial flush, so that blocks begin at every bit position of a byte.
std::string ZlibCompressInBlocks(const std::string& data, size_t piece, int level = 6);
// A zlib stream whose header asks for a preset dictionary (deflateSetDictionary).
std::string ZlibCompressWithDictionary(const std::string& data, const std::string& dictionary);
// A gzip member (starts 1F 8B) of the data.
std::string GzipCompress(const std::string& data);
// A zlib stream of n zero bytes, made piece by piece (n may exceed 4 GiB of output).
std::string ZlibCompressZeros(uint64_t n);
// Raw deflate data, without the zlib header and trailer.
std::string RawDeflate(const std::string& data);
// What zlib alone makes of a stream: its bytes up to its end or up to where it fails.
std::string ZlibInflatablePrefix(const std::string& packed);

// Reproducible contents: text-like bytes that compress well, and bytes that do not compress.
std::string CompressibleBytes(size_t n, uint32_t seed = 1);
std::string IncompressibleBytes(size_t n, uint32_t seed = 1);

// The text of the Failure that f raises, or "" when it raises none.
std::string FailureOf(const std::function<void()>& f);

}  // namespace zond::testing
