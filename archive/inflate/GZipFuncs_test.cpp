#include "archive/inflate/GZipFuncs.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "archive/inflate/fast_inflate.h"
#include "archive/testing/zlib_fixtures.h"

namespace zond {
namespace {

using testing::CompressibleBytes;
using testing::IncompressibleBytes;
using testing::ZlibCompress;

// Keeps the size of every append since the last restart, and the bytes while they stay small.
class RecordingSink : public Sink {
 public:
  void Append(const char* data, size_t n) override {
    appends.push_back(n);
    total += n;
    if (bytes.size() < (size_t{1} << 22)) bytes.append(data, n);
  }
  void Restart() override {
    ++restarts;
    appends.clear();
    total = 0;
    bytes.clear();
  }
  std::vector<size_t> appends;
  uint64_t total = 0;
  std::string bytes;
  int restarts = 0;
};

struct Outcome {
  std::string error;  // empty: no failure
  RecordingSink sink;
  uint64_t packed_read = 0;
  std::optional<Inflater> inflater;  // whose result was taken, on success
};

enum class Path { kZlibOnly, kFastFirst };

void Inflate(Outcome& out, const std::string& packed, uint32_t size, int32_t packed_size = -1,
             Path path = Path::kFastFirst) {
  MemorySource source(packed);
  ReadStream stream(source, 0, packed.size());
  try {
    out.inflater =
        InflateEntry(stream, packed_size < 0 ? static_cast<int32_t>(packed.size()) : packed_size,
                     size, out.sink, path == Path::kZlibOnly);
  } catch (const Failure& f) {
    out.error = f.what();
  }
  out.packed_read = stream.Position();
}

std::string Hex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

std::string WithoutLast(const std::string& s, size_t n) { return s.substr(0, s.size() - n); }

std::string DamagedTrailer(std::string packed) {
  packed.back() ^= 0x5A;
  return packed;
}

struct InflateCase {
  const char* what;
  std::string packed;
  uint32_t size;
  std::string expected;  // output on success
  std::string error;     // expected failure, or empty
  std::vector<size_t> appends;  // of zlib's inflation
  bool fast = false;  // the fast inflater's result is taken (where the build has one)
};

// The zlib path alone gives exactly the case's outcome, bytes and appends. With the fast
// inflater first, the outcome is the same by construction: where it takes the entry, the
// bytes are the same; where it declines, what it appended is restarted and zlib's appends
// follow as on the zlib path.
void CheckBothPaths(const InflateCase& c) {
  Outcome zlib;
  Inflate(zlib, c.packed, c.size, -1, Path::kZlibOnly);
  EXPECT_EQ(zlib.error, c.error);
  EXPECT_EQ(zlib.sink.appends, c.appends);
  if (c.error.empty() || !c.expected.empty()) {
    ASSERT_EQ(zlib.sink.bytes.size(), c.expected.size());
    EXPECT_TRUE(zlib.sink.bytes == c.expected);
  }
  if (c.size == 0) {
    EXPECT_EQ(zlib.packed_read, 0u);
  }

  Outcome fast;
  Inflate(fast, c.packed, c.size, -1, Path::kFastFirst);
  EXPECT_EQ(fast.error, zlib.error);
  const bool taken = c.fast && kHaveFastInflater;
  EXPECT_EQ(fast.inflater == Inflater::kFast, taken);
  if (taken) {
    EXPECT_EQ(fast.sink.restarts, 0);
    EXPECT_TRUE(fast.sink.bytes == c.expected);
  } else {
    EXPECT_EQ(fast.sink.appends, zlib.sink.appends);
    EXPECT_TRUE(fast.sink.bytes == zlib.sink.bytes);
  }
  EXPECT_EQ(fast.packed_read == 0, zlib.packed_read == 0);
}

TEST(InflateEntry, EdgeCaseTable) {
  const std::string small = CompressibleBytes(1000);
  const std::string text = CompressibleBytes(150001, 7);
  const std::string runs(50001, 'a');  // matches straddle the chunk boundary
  const std::string noise = IncompressibleBytes(200000, 3);  // packs to more than 65536 bytes
  const std::string d = "Data error";
  const InflateCase cases[] = {
      {"size 0 with invalid packed bytes", "not zlib at all", 0, "", "", {}},
      {"size 0 with no packed bytes", "", 0, "", "", {}},
      {"size 49999", ZlibCompress(text.substr(0, 49999)), 49999, text.substr(0, 49999), "", {49999},
       true},
      {"size 50000", ZlibCompress(text.substr(0, 50000)), 50000, text.substr(0, 50000), "", {50000},
       true},
      {"size 50001", ZlibCompress(text.substr(0, 50001)), 50001, text.substr(0, 50001), "",
       {50000, 1}, true},
      {"size 150000", ZlibCompress(text.substr(0, 150000)), 150000, text.substr(0, 150000), "",
       {50000, 50000, 50000}, true},
      {"incompressible, stored blocks", ZlibCompress(noise), 200000, noise, "",
       {50000, 50000, 50000, 50000}, true},
      {"level 9, matches across the chunk boundary", ZlibCompress(runs, 9), 50001, runs, "",
       {50000, 1}, true},
      {"more data than size", ZlibCompress(text), 60000, text.substr(0, 60000), "", {50000, 10000}},
      {"gzip member", testing::GzipCompress(small), 1000, "", d, {}},
      {"raw deflate", testing::RawDeflate(small), 1000, "", d, {}},
      {"trailing bytes after the stream", ZlibCompress(small) + "trailing junk", 1000, small, "",
       {1000}, true},
      {"cut short before the data ends", ZlibCompress(text).substr(0, 100), 150001, "", d, {}},
      {"cut after the data, before the trailer", WithoutLast(ZlibCompress(text), 4), 150001, text,
       "", {50000, 50000, 50000, 1}},
      {"cut inside the trailer", WithoutLast(ZlibCompress(text), 2), 150001, text, "",
       {50000, 50000, 50000, 1}},
      {"cut before the trailer, last match pending in zlib", WithoutLast(ZlibCompress(runs, 9), 4),
       50001, runs, "", {50000, 1}},
      // zlib checks the trailer in the very call that delivers the data: nothing is appended.
      {"damaged trailer within the first input block", DamagedTrailer(ZlibCompress(small)), 1000,
       "", d, {}},
      {"damaged trailer beyond the first input block", DamagedTrailer(ZlibCompress(noise)), 200000,
       noise.substr(0, 150000), d, {50000, 50000, 50000}},
      {"damaged trailer far beyond the data asked for", DamagedTrailer(ZlibCompress(noise)), 100,
       noise.substr(0, 100), d, {100}},
      {"damaged trailer found after more data than size", DamagedTrailer(ZlibCompress(text)), 10,
       text.substr(0, 10), d, {10}},
      {"data that inflates short", ZlibCompress(small), 1001, "", d, {}},
      {"data that inflates short after full chunks", ZlibCompress(text), 150002,
       text.substr(0, 150000), d, {50000, 50000, 50000}},
      // A dynamic block whose code lengths zlib refuses at once, where ISA-L reads on and hands
      // on bytes before it declines: those bytes are dropped, and zlib's failure stands.
      {"code lengths that zlib refuses", std::string("\x78\xda\x5d\xcd\x00", 5) +
           std::string(89, '\x8b') + "\x01", 100, "", d, {}},
      {"preset dictionary", testing::ZlibCompressWithDictionary(small, "halvorn zond"), 1000, "",
       "Need dictionary", {}},
      // Blocks that begin at every bit of a byte, and blocks of one byte: each header is read
      // where the block before it ends.
      {"a block every 777 bytes", testing::ZlibCompressInBlocks(text.substr(0, 120000), 777), 120000,
       text.substr(0, 120000), "", {50000, 50000, 20000}, true},
      {"a block every byte", testing::ZlibCompressInBlocks(small, 1, 9), 1000, small, "", {1000}, true},
      {"stored blocks between others", testing::ZlibCompressInBlocks(noise.substr(0, 70000), 5000, 1),
       70000, noise.substr(0, 70000), "", {50000, 20000}, true},
      // Incomplete code sets that ISA-L reads without complaint (their missing codes never
      // come), where zlib refuses the block ("invalid literal/lengths set", "invalid code
      // lengths set", "invalid distances set"); each stream's trailer matches its 100 bytes.
      {"incomplete literal/length set", Hex("780105c0010900000080a0adfe3f11000000000000000000000000107a4725e5"),
       100, "", d, {}},
      {"incomplete code-length set",
       Hex("780105c00109000000c0a0acae7f88010000000000405555555555555555555555550d7f422617"), 100, "", d, {}},
      {"incomplete distance set",
       Hex("78010dc1010900000080a0adfe3f516566666666666666666666666666666666027a4725e5"), 100, "", d, {}},
  };
  for (const InflateCase& c : cases) {
    SCOPED_TRACE(c.what);
    CheckBothPaths(c);
  }
}

// After the size-th byte the trailer is looked for within kTrailerSearchLimit more bytes of
// output: found there it is checked, beyond it the stream is accepted unread. A size of 1 over
// 200 MB of zeros stops after about a megabyte: the packed bytes read show it (one input block
// of the stream's three; a megabyte of zeros packs to about 1 KB). The verifier's count still
// reads every entry to its end.
TEST(InflateEntry, TrailerSearchIsBounded) {
  const uint64_t limit = kTrailerSearchLimit;
  const struct {
    const char* what;
    uint64_t zeros;  // the stream's length
    uint32_t size;
    bool damaged;
    std::string error;
    uint64_t max_packed_read;  // of the entry's inflation
  } cases[] = {
      {"200 MB for size 1, trailer unread", 200'000'000, 1, false, "", kInputBlockSize},
      {"200 MB for size 1, damaged trailer unread", 200'000'000, 1, true, "", kInputBlockSize},
      {"end within the search, trailer checked", 1000 + limit - 65536, 1000, true, "Data error",
       UINT64_MAX},
      {"end within the search, trailer good", 1000 + limit - 65536, 1000, false, "", UINT64_MAX},
      {"end just past the search, damaged trailer unread", 1000 + limit + 65536, 1000, true, "",
       UINT64_MAX},
      {"exactly the size, damaged trailer", 70000, 70000, true, "Data error", UINT64_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string packed = testing::ZlibCompressZeros(c.zeros);
    if (c.damaged) packed = DamagedTrailer(packed);
    if (c.max_packed_read < UINT64_MAX) {
      ASSERT_GT(packed.size(), 2 * c.max_packed_read);
    }
    for (const Path path : {Path::kZlibOnly, Path::kFastFirst}) {
      SCOPED_TRACE(path == Path::kZlibOnly ? "zlib only" : "fast inflater first");
      Outcome out;
      Inflate(out, packed, c.size, -1, path);
      EXPECT_EQ(out.error, c.error);
      if (c.error.empty()) {
        EXPECT_EQ(out.sink.total, c.size);
        EXPECT_EQ(out.inflater, Inflater::kZlib);  // a longer stream is zlib's to judge
      }
      EXPECT_LE(out.packed_read, c.max_packed_read);
    }
    MemorySource source(packed);
    ReadStream stream(source, 0, packed.size());
    if (c.damaged) {
      EXPECT_THROW(CountInflatedBytes(stream), DecompressionError);
    } else {
      EXPECT_EQ(CountInflatedBytes(stream).produced, c.zeros);
    }
  }
}

// A sink that cannot take bytes back (standard output) gets zlib alone: a stream cut in its
// trailer, which the fast inflater would hand on whole and then decline, comes out once.
TEST(InflateEntry, ASinkThatCannotRestartGetsZlibAlone) {
  class StreamSink : public Sink {
   public:
    void Append(const char* data, size_t n) override { bytes.append(data, n); }
    void Restart() override { ADD_FAILURE() << "restarted"; }
    bool Restartable() const override { return false; }
    std::string bytes;
  };
  const std::string text = CompressibleBytes(400000, 2);
  for (const std::string& packed : {ZlibCompress(text), WithoutLast(ZlibCompress(text), 2)}) {
    MemorySource source(packed);
    ReadStream stream(source, 0, packed.size());
    StreamSink sink;
    EXPECT_EQ(InflateEntry(stream, 0, 400000, sink), Inflater::kZlib);
    EXPECT_TRUE(sink.bytes == text);
  }
}

TEST(InflateEntry, PackedSizeArgumentHasNoEffect) {
  const std::string text = CompressibleBytes(70000);
  const std::string packed = ZlibCompress(text);
  for (int32_t packed_size : {0, 1, 70000, 2147483647}) {
    SCOPED_TRACE(packed_size);
    Outcome out;
    Inflate(out, packed, 70000, packed_size);
    EXPECT_EQ(out.error, "");
    EXPECT_TRUE(out.sink.bytes == text);
  }
}

TEST(InflateEntry, FailuresCarryTheZlibCode) {
  const struct {
    std::string packed;
    int code;
  } cases[] = {{testing::GzipCompress("x"), Z_DATA_ERROR},
               {testing::ZlibCompressWithDictionary("xyz", "xyz"), Z_NEED_DICT}};
  for (const auto& c : cases) {
    MemorySource source(c.packed);
    ReadStream stream(source, 0, c.packed.size());
    MemorySink sink;
    try {
      InflateEntry(stream, 0, 3, sink);
      ADD_FAILURE() << "no failure";
    } catch (const DecompressionError& e) {
      EXPECT_EQ(e.code(), c.code);
    }
  }
}

TEST(InflateEntry, ReadsFromTheStreamPositionAndStopsAfterTheStream) {
  const std::string small = CompressibleBytes(3000);
  const std::string packed = ZlibCompress(small);
  const std::string bytes = "skip" + packed + "after";
  MemorySource source(bytes);
  ReadStream stream(source, 0, bytes.size());
  stream.Seek(4);
  MemorySink sink;
  InflateEntry(stream, 0, 3000, sink);
  EXPECT_TRUE(sink.bytes() == small);
}

TEST(InflateEntry, PackedRegionPastTheSourceEndIsAStreamReadError) {
  const std::string packed = ZlibCompress(CompressibleBytes(5000));
  MemorySource source(packed.substr(0, 40));
  ReadStream stream(source, 0, packed.size());
  MemorySink sink;
  try {
    InflateEntry(stream, 0, 5000, sink);
    ADD_FAILURE() << "no failure";
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(), "Stream read error");
  }
}

TEST(InflateEntry, SizeAbove2GiBIsUnsigned) {
  const uint64_t size = (uint64_t{1} << 31) + 5;
  const std::string packed = testing::ZlibCompressZeros(size);
  Outcome zlib;
  Inflate(zlib, packed, static_cast<uint32_t>(size), -1, Path::kZlibOnly);
  EXPECT_EQ(zlib.error, "");
  EXPECT_EQ(zlib.sink.total, size);
  EXPECT_EQ(zlib.sink.appends.size(), size / 50000 + 1);
  EXPECT_EQ(zlib.sink.appends.back(), size % 50000);
  Outcome fast;
  Inflate(fast, packed, static_cast<uint32_t>(size), -1, Path::kFastFirst);
  EXPECT_EQ(fast.error, "");
  EXPECT_EQ(fast.sink.total, size);
  EXPECT_EQ(fast.inflater, kHaveFastInflater ? Inflater::kFast : Inflater::kZlib);
}

TEST(CountInflatedBytes, SaysHowManyBytesAndHowTheStreamEnded) {
  const std::string text = CompressibleBytes(120000, 9);
  const std::string packed = ZlibCompress(text);
  const struct {
    const char* what;
    std::string packed;
    uint64_t produced;
    InflateEnding ending;
  } cases[] = {
      {"whole stream", packed, 120000, InflateEnding::kStreamEnd},
      {"bytes after the stream are not read", packed + "junk", 120000, InflateEnding::kStreamEnd},
      {"cut before the trailer", WithoutLast(packed, 4), 120000, InflateEnding::kInputEnd},
      {"no packed bytes", "", 0, InflateEnding::kInputEnd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySource source(c.packed);
    ReadStream stream(source, 0, c.packed.size());
    const InflateResult result = CountInflatedBytes(stream);
    EXPECT_EQ(result.produced, c.produced);
    EXPECT_EQ(result.ending, c.ending);
  }
}

TEST(InflateStream, AppendsOnlyWhatIsWantedAndCountsTheRest) {
  const std::string text = CompressibleBytes(120000, 4);
  const std::string packed = ZlibCompress(text);
  for (const uint64_t wanted : {uint64_t{0}, uint64_t{1}, uint64_t{50000}, uint64_t{70000},
                                uint64_t{120000}, uint64_t{120001}}) {
    SCOPED_TRACE(wanted);
    MemorySource source(packed);
    ReadStream stream(source, 0, packed.size());
    RecordingSink sink;
    const InflateResult result = InflateStream(stream, wanted, sink);
    EXPECT_EQ(result.produced, 120000u);
    EXPECT_EQ(result.ending, InflateEnding::kStreamEnd);
    // Whole chunks only: a wanted size past the stream gets none of its last, short chunk.
    const uint64_t whole = wanted <= 120000 ? wanted : 100000;
    EXPECT_TRUE(sink.bytes == text.substr(0, whole));
  }
}

TEST(InflateStream, BadDataCarriesZlibsWord) {
  std::string damaged = DamagedTrailer(ZlibCompress(CompressibleBytes(3000)));
  MemorySource source(damaged);
  ReadStream stream(source, 0, damaged.size());
  try {
    CountInflatedBytes(stream);
    ADD_FAILURE() << "no failure";
  } catch (const DecompressionError& e) {
    EXPECT_EQ(e.code(), Z_DATA_ERROR);
    EXPECT_EQ(e.detail(), "incorrect data check");
  }
}

TEST(ZlibResultMessage, Table) {
  const std::pair<int, const char*> table[] = {
      {Z_NEED_DICT, "Need dictionary"}, {Z_STREAM_END, "Stream end"},
      {Z_OK, "OK"},                     {Z_ERRNO, "File error"},
      {Z_STREAM_ERROR, "Stream error"}, {Z_DATA_ERROR, "Data error"},
      {Z_MEM_ERROR, "Insufficient memory"}, {Z_BUF_ERROR, "Buffer error"},
      {Z_VERSION_ERROR, "Incompatible version"}};
  for (const auto& [code, text] : table) EXPECT_STREQ(ZlibResultMessage(code), text) << code;
}

TEST(MemorySink, AGrowthBeyondItsLimitIsOutOfMemory) {
  MemorySink sink;
  const char byte = 'x';
  try {
    sink.Append(&byte, std::string().max_size() + 1);  // refused before any byte is read
    ADD_FAILURE() << "no failure";
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(), "Out of memory while expanding memory stream");
  }
}

TEST(MemorySink, AppendsInOrder) {
  MemorySink sink;
  sink.Append("ab", 2);
  sink.Append("", 0);
  sink.Append("c", 1);
  EXPECT_EQ(sink.bytes(), "abc");
}

}  // namespace
}  // namespace zond
