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
  const uint64_t size = builder.Bytes().size();
  EXPECT_EQ(r.err,
            "zond: short.txt: Data error: inflates to 1000 bytes, short of its size 1001\n"
            "zond: gone.bin: Stream read error: data ends at byte 65544, past the end of the file (" +
                std::to_string(size) + " bytes)\n"
            "zond: fine.txt: Duplicate hash " + Hex8(HashName("fine.txt")) + ", also entry 1\n");
  EXPECT_EQ(r.out, folder / "a.zond" + ": 4 entries, little-endian, 3 problems\n");
}

// A file that passes the header rule, as a tar file can, stays an archive of 0 entries; the
// bytes no entry covers are a problem.
TEST(VerifyCommand, ReportsBytesThatNoEntryCovers) {
  TestFolder folder;
  zond::testing::WriteFileBytes(folder / "doc.tar", ArchiveBuilder().Bytes() + std::string(10220, 'x'));
  zond::testing::WriteFileBytes(folder / "names.list", "");
  const ZondResult r = ZondRunner()({"verify", folder / "doc.tar", "--names", folder / "names.list"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zond: 10220 bytes of the file are in no entry, the first at byte 20\n");
  EXPECT_EQ(r.out, folder / "doc.tar" + ": 0 entries, little-endian, 1 problem\n");
}

TEST(VerifyCommand, SoundArchivePasses) {
  TestFolder folder;
  ArchiveBuilder(true).AddStored(1, "x").AddCompressed(2, zond::testing::ZlibCompress("yyyy"), 4)
      .WriteFile(folder / "b.zond");
  zond::testing::WriteFileBytes(folder / "names.list", "");
  const ZondResult r = ZondRunner()({"verify", folder / "b.zond", "--names", folder / "names.list"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, folder / "b.zond" + ": 2 entries, big-endian, 0 problems\n");
}

}  // namespace
}  // namespace zond::cli
