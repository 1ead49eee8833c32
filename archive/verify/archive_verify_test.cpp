/*
 * Archives put together in memory go through VerifyArchive, and the tests compare the findings'
 * indexes, names and texts, the totals and the progress with values worked out by hand. A table of
 * cases holds one kind of damage or oddity per archive; the later tests cover byte order, cut
 * streams, shared streams, read errors, worker counts and a refused header. For cut streams the
 * expected size comes from zlib itself and is also put to InflateEntry, so that verifying and
 * unpacking are held to the same answer.
 */
#include "archive/verify/archive_verify.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "archive/inflate/GZipFuncs.h"
#include "archive/inflate/sink.h"

#include "archive/testing/archive_builder.h"
#include "archive/testing/zlib_fixtures.h"
#include "namebase/hash_name.h"
#include "platform/failure.h"

namespace zond {
namespace {

using testing::ArchiveBuilder;
using testing::ZlibCompress;

// The cases quote this length in their expected texts ("inflates to 4000 bytes, short of its size
// 4001"), so a change here must be made there too.
const std::string kText = testing::CompressibleBytes(4000);

// Built from the hash, not the table index, so a name in a finding shows which of the two was
// passed to the resolver.
std::string Named(uint32_t hash) { return "e" + std::to_string(hash); }

struct VerifyCase {
  const char* what;
  std::string archive;
  // Bytes that no entry covers are reported under the index just past the last record: 0 for an
  // archive of no entries, 2 for one of two.
  std::vector<uint32_t> indexes;   // of the findings, in order
  // Compared as a prefix, which lets a case leave out the part of a text that zlib words or that
  // is long.
  const char* first_text_start;    // of the first finding; nullptr when none expected
};

// XOR with a nonzero value always changes the byte. In a zlib stream the last byte belongs to the
// Adler-32 trailer, so the data still inflates in full and just the check fails. The string must
// not be empty.
std::string WithLastByteFlipped(std::string bytes) {
  bytes.back() = static_cast<char>(bytes.back() ^ 0x5A);
  return bytes;
}

// The byte positions in the texts follow from a header of 20 bytes and records of 16. With two
// records the table ends at 52, so the stored "ok" fills 52 to 54 and the file ends at 54. In the
// gap case "ab" ends at 54, the second entry holds 100 to 104 and the file ends at 114: 46 + 10 =
// 56 bytes lie in no entry, the first at 54.
std::vector<VerifyCase> Cases() {
  const std::string packed = ZlibCompress(kText);
  const auto size = static_cast<uint32_t>(kText.size());
  return {
      {"sound archive",
       ArchiveBuilder().AddStored(1, "abc").AddCompressed(2, packed, size).AddStored(3, "").Bytes(),
       {}, nullptr},
      {"more data than size is accepted",
       ArchiveBuilder().AddCompressed(1, packed, size - 10).Bytes(), {}, nullptr},
      {"stream cut after the data, before the trailer, is accepted",
       ArchiveBuilder().AddCompressed(1, packed.substr(0, packed.size() - 4), size).Bytes(), {}, nullptr},
      {"stored data past the end",
       ArchiveBuilder().AddStored(1, "ok").AddRecord({2, 60, 100, 100}).Bytes(), {1},
       "Stream read error (the data ends at byte 160, past the archive's end at byte 54)"},
      {"an empty entry past the end is whole",
       ArchiveBuilder().AddRecord({1, 0xFFFFFF00u, 0, 0}).Bytes(), {}, nullptr},
      {"compressed data past the end",
       ArchiveBuilder().AddRecord({1, 0xFFFFFF00u, 10, 500}).Bytes(), {0},
       "Stream read error (the data ends at byte"},
      {"inflates short",
       ArchiveBuilder().AddStored(1, "x").AddCompressed(2, packed, size + 1).Bytes(), {1},
       "Data error (it inflates to 4000 bytes, short of its size 4001)"},
      {"bad trailer",
       ArchiveBuilder().AddCompressed(1, WithLastByteFlipped(packed), size).Bytes(), {0},
       "Data error (incorrect data check)"},
      {"not zlib data", ArchiveBuilder().AddCompressed(1, "garbage bytes", 50).Bytes(), {0},
       "Data error ("},
      {"preset dictionary",
       ArchiveBuilder().AddCompressed(1, testing::ZlibCompressWithDictionary(kText, "dict"), size).Bytes(),
       {0}, "Need dictionary"},
      {"duplicate hash",
       ArchiveBuilder().AddStored(7, "a").AddStored(8, "b").AddStored(7, "c").AddStored(7, "d").Bytes(),
       {2, 3}, "Duplicate hash 00000007, also entry 1"},
      {"bytes that no entry covers (a tar file: 0 entries)",
       ArchiveBuilder().Bytes() + std::string(10220, '\0'), {0},
       "10220 bytes of the file are in no entry, the first at byte 20"},
      {"a gap between two entries' data",
       ArchiveBuilder().AddStored(1, "ab").AddRecord({2, 100, 4, 4}).Bytes() + std::string(60, 'x'), {2},
       "56 bytes of the file are in no entry, the first at byte 54"},
      {"short record table",
       ArchiveBuilder().AddRecord({1, 0, 0, 0}).SetCount(2).Bytes(), {1},
       "Stream read error (the file of 36 bytes ends inside record 2 of 2)"},
  };
}

TEST(VerifyArchive, FindsWhatUnpackingWouldMeet) {
  for (const VerifyCase& c : Cases()) {
    MemorySource source(c.archive);
    const VerifyReport report = VerifyArchive(source, Named);
    ASSERT_TRUE(report.header_accepted) << c.what;
    std::vector<uint32_t> indexes;
    for (const VerifyFinding& f : report.findings) indexes.push_back(f.index);
    EXPECT_EQ(indexes, c.indexes) << c.what;
    // Guards the access to the first finding: when one was expected and none came, the comparison
    // of indexes above has already failed the case.
    if (c.first_text_start != nullptr && !report.findings.empty()) {
      EXPECT_EQ(report.findings[0].text.rfind(c.first_text_start, 0), 0u)
          << c.what << ": " << report.findings[0].text;
    }
  }
}

TEST(VerifyArchive, NamesTheEntriesAndKnowsTheByteOrder) {
  // "zz" is no zlib stream, so the second entry gives the single finding, whose name must come
  // from hash 9 and not from index 1.
  MemorySource source(ArchiveBuilder(true).AddStored(5, "a").AddCompressed(9, "zz", 3).Bytes());
  const VerifyReport report = VerifyArchive(source, Named);
  EXPECT_TRUE(report.big_endian);
  EXPECT_EQ(report.count, 2u);
  ASSERT_EQ(report.findings.size(), 1u);
  EXPECT_EQ(report.findings[0].name, "e9");
}

// Everything zlib gets out of packed bytes given all at once.
uint64_t InflatedLength(const std::string& packed) {
  z_stream z{};
  EXPECT_EQ(inflateInit(&z), Z_OK);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  Bytef out[65536];
  int rc = Z_OK;
  // Each round offers a fresh output buffer. Once the input is used up, inflate still returns Z_OK
  // while it has bytes of a pending match to hand out, then Z_BUF_ERROR when it can do no more;
  // stopping as soon as the input is empty would lose those bytes.
  while (rc == Z_OK) {
    z.next_out = out;
    z.avail_out = sizeof out;
    rc = inflate(&z, Z_NO_FLUSH);
  }
  const uint64_t produced = z.total_out;
  inflateEnd(&z);
  return produced;
}

class CountingSink : public Sink {
 public:
  // Keeps the length alone; Restart goes back to zero so that output begun again is not counted
  // twice.
  void Append(const char*, size_t n) override { count += n; }
  void Restart() override { count = 0; }
  uint64_t count = 0;
};

// A stream cut short yields what it yields; when its input ends just after a long match whose
// copy crosses the end of the verifier's output buffer, the rest of that copy still counts.
// For every cut, the verifier must agree with the unpacker, which accepts an entry whose packed
// bytes end after its data.
TEST(VerifyArchive, StreamCutShortCountsEveryByteItYields) {
  const std::string packed = ZlibCompress(std::string(600000, 'a'), 9);
  for (size_t cut = 200; cut < 600; ++cut) {
    const std::string part = packed.substr(0, cut);
    // The entry claims exactly what zlib gets out of the cut stream, so a verifier that missed
    // even one byte would report it as inflating short.
    const auto size = static_cast<uint32_t>(InflatedLength(part));
    MemorySource entry(part);
    ReadStream stream(entry, 0, part.size());
    CountingSink sink;
    ASSERT_NO_THROW(InflateEntry(stream, static_cast<int32_t>(cut), size, sink)) << cut;
    ASSERT_EQ(sink.count, size);
    MemorySource source(ArchiveBuilder().AddCompressed(1, part, size).Bytes());
    const VerifyReport report = VerifyArchive(source, Named);
    // The message is evaluated only when the check fails, that is when there is a first finding to
    // quote.
    EXPECT_TRUE(report.findings.empty())
        << "cut " << cut << ": " << report.findings.front().text;
  }
}

// Records that share one stream (the same offset and packed size) are checked by one pass over
// it: the progress counts its packed bytes once, and each entry is held to its own size.
TEST(VerifyArchive, EntriesWithTheSameDataShareOneInflation) {
  const std::string packed = ZlibCompress(kText);
  const auto zsize = static_cast<uint32_t>(packed.size());
  const auto size = static_cast<uint32_t>(kText.size());
  // The data starts right after the header and four records, at byte 84, so no uncovered bytes add
  // a finding of their own.
  const uint32_t offset = 20 + 16 * 4;
  ArchiveBuilder builder;
  builder.AddRecord({1, offset, size, zsize}).AddRecord({2, offset, size, zsize});
  builder.AddRecord({3, offset, size + 1, zsize}).AddRecord({4, offset, size - 1, zsize});
  builder.PlaceData(offset, packed);
  MemorySource source(builder.Bytes());
  std::vector<VerifyProgress> seen;
  VerifyOptions options;
  options.workers = 4;
  // Needs no lock despite the four workers, because progress is called on the calling thread.
  options.progress = [&seen](const VerifyProgress& p) { seen.push_back(p); };
  const VerifyReport report = VerifyArchive(source, Named, options);
  ASSERT_EQ(report.findings.size(), 1u);
  EXPECT_EQ(report.findings[0].index, 2u);  // the one whose size the stream falls short of
  EXPECT_EQ(report.overlaps.entries, 4u);
  // The sizes are 4000, 4000, 4001 and 3999; the one over and the one under cancel out.
  EXPECT_EQ(report.claimed_bytes, 4ull * size);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().bytes_total, zsize);
  EXPECT_EQ(seen.back().bytes_done, zsize);
  EXPECT_EQ(seen.back().entries_done, 4u);
  EXPECT_EQ(seen.back().entries_total, 4u);
}

// A source whose reads from `bad` on fail, as a failing disk's do.
class FailingSource : public MemorySource {
 public:
  FailingSource(std::string bytes, uint64_t bad) : MemorySource(std::move(bytes)), bad_(bad) {}
  size_t ReadAt(uint64_t pos, void* buffer, size_t n) const override {
    // Judged by where a read starts: one that starts before the bad position and runs across it
    // still succeeds.
    if (pos >= bad_) throw Failure(kStreamReadError, "a.zond", "Input/output error");
    return MemorySource::ReadAt(pos, buffer, n);
  }

 private:
  uint64_t bad_;
};

// A read error names the system's reason, as unpack does.
TEST(VerifyArchive, AReadErrorGivesTheSystemsReason) {
  const std::string packed = ZlibCompress(kText);
  ArchiveBuilder builder;
  builder.AddStored(1, "fine").AddCompressed(2, packed, static_cast<uint32_t>(kText.size()));
  // Failure begins at the second entry's data, which leaves the header, the table and the first
  // entry readable.
  FailingSource source(builder.Bytes(), builder.Records()[1].offset);
  const VerifyReport report = VerifyArchive(source, Named);
  ASSERT_EQ(report.findings.size(), 1u);
  EXPECT_EQ(report.findings[0].name, "e2");
  EXPECT_EQ(report.findings[0].text, "Stream read error (Input/output error)");
}

// The findings come in table order whatever the number of workers.
TEST(VerifyArchive, TheFindingsDoNotDependOnTheWorkers) {
  ArchiveBuilder builder;
  for (uint32_t i = 0; i < 50; ++i) {
    const std::string text = testing::CompressibleBytes(2000 + i, i);
    // Every i with remainder 2 (2, 7, ... 47) claims one byte more than its stream yields, which
    // makes 10 findings spread over the table.
    builder.AddCompressed(i, ZlibCompress(text), 2000 + i + (i % 5 == 2 ? 1 : 0));
  }
  MemorySource source(builder.Bytes());
  const auto texts = [&source](unsigned workers) {
    std::vector<std::string> found;
    // The loop's reference to the findings keeps the whole temporary report alive until the loop
    // ends.
    for (const VerifyFinding& f : VerifyArchive(source, Named, {workers, {}}).findings)
      found.push_back(f.name + ": " + f.text);
    return found;
  };
  const std::vector<std::string> one = texts(1);
  EXPECT_EQ(one.size(), 10u);
  EXPECT_EQ(texts(8), one);
}

TEST(VerifyArchive, RejectedHeader) {
  MemorySource source(ArchiveBuilder().SetWords(3, 4).AddStored(1, "a").Bytes());
  EXPECT_FALSE(VerifyArchive(source, Named).header_accepted);
}

}  // namespace
}  // namespace zond
