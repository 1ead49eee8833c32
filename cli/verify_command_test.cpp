/*
 * Runs the verify command through ZondRunner on archives built in a fresh TestFolder and compares
 * exit status, error text and output. ArchiveBuilder supplies sound entries as well as raw records
 * whose offsets and sizes can disagree with the data. Findings are expected on the error stream,
 * while the note and summary line go to the output. Most expectations are whole strings, so a
 * change of wording, order or count in the command fails here.
 */
#include <gtest/gtest.h>

#include "archive/testing/archive_builder.h"
#include "archive/testing/zlib_fixtures.h"
#include "cli/testing/zond_runner.h"
#include "namebase/hash_name.h"
#include "platform/testing/test_folder.h"

namespace zond::cli {
namespace {

using testing::ZondResult;
using testing::ZondRunner;
using zond::testing::ArchiveBuilder;
using zond::testing::TestFolder;

// Three of the four entries are broken, each in its own way, and the findings follow table order.
// The first entry is sound, so the duplicate is reported at the fourth, pointing back to entry 1.
TEST(VerifyCommand, ReportsEveryFindingAndFails) {
  TestFolder folder;
  const std::string text = zond::testing::CompressibleBytes(1000);
  ArchiveBuilder builder;
  builder.AddStored(HashName("fine.txt"), "fine")
      .AddCompressed(HashName("short.txt"), zond::testing::ZlibCompress(text), 1001)
      .AddRecord({HashName("gone.bin"), 0x10000, 8, 8})
      .AddStored(HashName("fine.txt"), "again");
  builder.WriteFile(folder / "a.zond");
  zond::testing::WriteFileBytes(folder / "names.list", "fine.txt\nshort.txt\ngone.bin\n");
  const ZondResult r = ZondRunner()({"verify", folder / "a.zond", "--names", folder / "names.list"});
  EXPECT_EQ(r.status, 1);
  // The archive's length depends on how well the text compresses, so the expected message takes it
  // from the builder instead of a fixed number.
  const uint64_t size = builder.Bytes().size();
  // In the words unpack uses for the same entries.
  EXPECT_EQ(r.err,
            "zond: short.txt: Data error (it inflates to 1000 bytes, short of its size 1001)\n"
            "zond: gone.bin: Stream read error (the data ends at byte 65544, past the archive's end at byte " +
                std::to_string(size) + ")\n"
            "zond: fine.txt: Duplicate hash " + Hex8(HashName("fine.txt")) + ", also entry 1\n");
  // The total adds the sizes the entries claim, not what could be read: 4 + 1001 + 8 + 5 = 1018.
  EXPECT_EQ(r.out, folder / "a.zond" + ": 4 entries, 1018 bytes in all, little-endian, 3 problems\n");
  // Unpack has to go on after short.txt fails, or the message for gone.bin would not appear.
  const ZondResult unpack = ZondRunner()({"unpack", folder / "a.zond", "--names", folder / "names.list",
                                          "-o", folder / "out", "--keep-going", "-q"});
  EXPECT_NE(unpack.err.find("zond: short.txt: Data error (it inflates to 1000 bytes, short of its size 1001)\n"),
            std::string::npos) << unpack.err;
  EXPECT_NE(unpack.err.find("zond: gone.bin: Stream read error (the data ends at byte 65544"), std::string::npos)
      << unpack.err;
}

// A file that passes the header rule, as a tar file can, stays an archive of 0 entries; the
// bytes no entry covers are a problem.
TEST(VerifyCommand, ReportsBytesThatNoEntryCovers) {
  TestFolder folder;
  // The archive without entries takes 20 bytes, so the filler starts at byte 20 and all 10220
  // bytes of it are uncovered.
  zond::testing::WriteFileBytes(folder / "doc.tar", ArchiveBuilder().Bytes() + std::string(10220, 'x'));
  zond::testing::WriteFileBytes(folder / "names.list", "");
  const ZondResult r = ZondRunner()({"verify", folder / "doc.tar", "--names", folder / "names.list"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zond: 10220 bytes of the file are in no entry, the first at byte 20\n");
  EXPECT_EQ(r.out, folder / "doc.tar" + ": 0 entries, 0 bytes in all, little-endian, 1 problem\n");
}

TEST(VerifyCommand, SoundArchivePasses) {
  TestFolder folder;
  // True makes the archive big-endian, which the summary must show; the claimed sizes are 1 + 4 =
  // 5 bytes.
  ArchiveBuilder(true).AddStored(1, "x").AddCompressed(2, zond::testing::ZlibCompress("yyyy"), 4)
      .WriteFile(folder / "b.zond");
  zond::testing::WriteFileBytes(folder / "names.list", "");
  const ZondResult r = ZondRunner()({"verify", folder / "b.zond", "--names", folder / "names.list"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, folder / "b.zond" + ": 2 entries, 5 bytes in all, big-endian, 0 problems\n");
}

// Many records over one stream (a bomb's shape) claim far more than the file holds: a note,
// not a problem, and the total they claim, in bytes and for people.
TEST(VerifyCommand, NotesEntriesThatShareDataAndTheTotalTheyClaim) {
  TestFolder folder;
  const std::string zeros(1 << 20, '\0');
  const std::string packed = zond::testing::ZlibCompress(zeros);
  ArchiveBuilder builder;
  const uint32_t offset = 20 + 16 * 1001;  // right after the table
  const auto zsize = static_cast<uint32_t>(packed.size());
  for (uint32_t h = 1; h <= 1000; ++h) builder.AddRecord({h, offset, 1 << 20, zsize});
  // This entry has its own 5 bytes right behind the shared stream, so the note must count 1000
  // entries and not 1001.
  builder.AddRecord({5000, offset + zsize, 5, 5});
  builder.PlaceData(offset, packed + "apart");
  builder.WriteFile(folder / "bomb.zond");
  zond::testing::WriteFileBytes(folder / "names.list", "");
  const ZondResult r = ZondRunner()({"verify", folder / "bomb.zond", "--names", folder / "names.list"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // 1000 entries of 1048576 bytes plus the 5 of the last one make 1048576005; the extra 5 vanish
  // when rounded to 1000.0 MiB.
  EXPECT_EQ(r.out, folder / "bomb.zond" + ": note: 1000 entries share packed data with another, which the "
                                          "format allows\n" +
                       folder / "bomb.zond" + ": 1001 entries, 1048576005 bytes (1000.0 MiB) in all, "
                                              "little-endian, 0 problems\n");
}

// On all cores, the findings in table order whatever the number of workers; a progress bar
// on a terminal unless -q is given.
TEST(VerifyCommand, AllCoresAndAProgressBar) {
  TestFolder folder;
  ArchiveBuilder builder;
  std::string names;
  for (int i = 0; i < 60; ++i) {
    const std::string name = "f" + std::to_string(i);
    const std::string text = zond::testing::CompressibleBytes(3000 + i, i);
    // Entries 3, 10, 17 and so on up to 59 claim one byte more than they inflate to, which spreads
    // nine findings over the table.
    builder.AddCompressed(HashName(name), zond::testing::ZlibCompress(text), 3000 + i + (i % 7 == 3 ? 1 : 0));
    names += name + "\n";
  }
  builder.WriteFile(folder / "a.zond");
  zond::testing::WriteFileBytes(folder / "names.list", names);
  const std::vector<std::string> base = {"verify", folder / "a.zond", "--names", folder / "names.list"};
  std::string first_err;
  for (const char* jobs : {"1", "8"}) {
    std::vector<std::string> args = base;
    args.insert(args.end(), {"-j", jobs});
    const ZondResult r = ZondRunner()(args);
    EXPECT_EQ(r.status, 1);
    // The run with one worker sets the reference that the run with eight must match byte for byte.
    if (first_err.empty()) first_err = r.err;
    EXPECT_EQ(r.err, first_err) << jobs;
    // Searching backwards from position 0 can only match at the start, so this checks that f3
    // comes first.
    EXPECT_EQ(r.err.rfind("zond: f3: Data error (it inflates to 3003 bytes, short of its size 3004)\n", 0), 0u);
  }
  ZondRunner terminal;
  terminal.err_is_terminal = true;
  const ZondResult bar = terminal(base);
  EXPECT_NE(bar.err.find("] 100%  60/60 entries"), std::string::npos) << bar.err;  // the bar fits the line
  std::vector<std::string> quiet = base;
  quiet.push_back("-q");
  // The runner still poses as a terminal, so only -q can have removed the bar; the findings
  // themselves must remain.
  EXPECT_EQ(terminal(quiet).err, first_err);
}

}  // namespace
}  // namespace zond::cli
