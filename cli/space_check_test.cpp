// The free-space check of unpack: what the entries to write need, and the refusal of a run
// whose entries claim more than the output's file system has free (a bomb of claims).
#include "cli/space_check.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "archive/output/output_path.h"
#include "archive/testing/archive_builder.h"
#include "archive/testing/zlib_fixtures.h"
#include "cli/testing/zond_runner.h"
#include "platform/files.h"
#include "platform/testing/test_folder.h"

namespace zond::cli {
namespace {

using zond::testing::TestFolder;

// Past the plain sum, the need is looked at closer: a path taken twice counts its last entry,
// a file replaced frees what it takes, a kept one is no entry written, and the largest entry
// written is the least of it.
TEST(SpaceNeeded, LooksCloserOnlyWhenThePlainSumDoesNotFit) {
  TestFolder out;
  zond::testing::WriteFileBytes(out / "old.bin", std::string(100000, 'o'));
  const uint64_t old_takes = platform::AllocatedSizeOf(out / "old.bin");
  ASSERT_GT(old_takes, 0u);
  RecordTable table;
  for (const uint32_t size : {100000u, 40000u, 70000u, 300000u}) table.records.push_back({0, 0, size, size});
  const std::string root = RootWithSeparator(out.path());
  const struct {
    std::vector<UnpackJob> jobs;
    ExistingFiles existing;
    uint64_t free_bytes;
    uint64_t needed;
  } cases[] = {
      {{{0, "a"}, {1, "a"}, {2, "b"}}, ExistingFiles::kReplaced, 1 << 30, 210000},  // fits as it is
      {{{0, "a"}, {1, "a"}, {2, "b"}}, ExistingFiles::kReplaced, 0, 110000},  // "a" once, as its last
      {{{3, "old.bin"}}, ExistingFiles::kReplaced, 0, 300000},  // the largest entry at least
      {{{0, "old.bin"}, {3, "c"}, {2, "b"}}, ExistingFiles::kReplaced, 0, 470000 - old_takes},
      {{{3, "old.bin"}, {2, "b"}, {1, "d"}}, ExistingFiles::kKept, 0, 110000},  // old.bin kept
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SpaceNeeded(table, c.jobs, root, c.existing, c.free_bytes), c.needed)
        << c.jobs.size() << " jobs, " << c.free_bytes << " free";
  }
}

// 65,535 records of 4 GiB - 1 bytes each over streams of a few bytes claim 256 TiB: unpack and
// its dry run refuse before anything is written, and --no-space-check lets the run go on (to
// the data's own failure).
TEST(SpaceCheck, AnArchiveThatClaimsMoreThanTheDiskHoldsIsRefusedBeforeAnythingIsWritten) {
  TestFolder folder;
  zond::testing::ArchiveBuilder builder;
  const std::string zeros = zond::testing::ZlibCompressZeros(1000);
  for (uint32_t i = 1; i <= 65535; ++i) builder.AddCompressed(i, zeros, 0xFFFFFFFFu);
  builder.WriteFile(folder / "bomb.zond");
  const std::string out = folder / "out";
  const std::string refusal = "zond: Not enough free space in \"" + platform::AbsolutePath(out) +
                              platform::PathSeparator() + "\": the entries to write claim 256.0 TiB, ";
  for (const char* extra : {"", "--dry-run"}) {
    SCOPED_TRACE(extra);
    std::vector<std::string> args = {"unpack", folder / "bomb.zond", "-o", out, "-q"};
    if (*extra) args.push_back(extra);
    const testing::ZondResult r = testing::ZondRunner()(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    ASSERT_NE(r.err.find(refusal), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" free there (--no-space-check writes anyway)\n"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  const testing::ZondResult r = testing::ZondRunner()(
      {"unpack", folder / "bomb.zond", "-o", out, "-q", "-j", "1", "--no-space-check"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.find("Not enough free space"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Data error"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace zond::cli
