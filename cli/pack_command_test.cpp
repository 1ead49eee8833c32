#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "archive/testing/zlib_fixtures.h"
#include "cli/testing/zond_runner.h"
#include "namebase/hash_name.h"
#include "platform/files.h"
#include "platform/testing/test_folder.h"

namespace zond::cli {
namespace {

using testing::ZondResult;
using testing::ZondRunner;
using zond::testing::TestFolder;

void PutSampleTree(const TestFolder& tree) {
  tree.Write("readme.txt", zond::testing::CompressibleBytes(20000));
  tree.Write("music/theme.ogg", zond::testing::IncompressibleBytes(7000));
  tree.Write("music/empty.dat", "");
  tree.Write("deep/a/b/c.bin", "c");
  tree.Write("__Unknown/00C0FFEE", "nameless");
}

TEST(PackCommand, PackListUnpackRoundTripInBothByteOrders) {
  TestFolder tree;
  PutSampleTree(tree);
  for (bool big_endian : {false, true}) {
    TestFolder work;
    std::vector<std::string> args = {"pack", tree.path(), "-o", work / "s.zond", "--names-out",
                                     work / "names.list"};
    if (big_endian) args.push_back("--big-endian");
    const ZondResult pack = ZondRunner()(args);
    ASSERT_EQ(pack.status, 0) << pack.err;
    EXPECT_EQ(pack.out.rfind("Packed 5 entries (1 compressed) into " + work / "s.zond", 0), 0u) << pack.out;

    const ZondResult list = ZondRunner()({"list", work / "s.zond", "--names", work / "names.list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.err, "");
    for (const char* name : {"readme.txt", "music/theme.ogg", "music/empty.dat", "deep/a/b/c.bin",
                             "__Unknown/00C0FFEE"}) {
      EXPECT_NE(list.out.find(std::string(name) + "\t"), std::string::npos) << name;
    }

    const ZondResult unpack = ZondRunner()({"unpack", work / "s.zond", "--names", work / "names.list", "-q"});
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    EXPECT_EQ(zond::testing::ReadFileBytes(work / "s/readme.txt"), zond::testing::ReadFileBytes(tree / "readme.txt"));
    EXPECT_EQ(zond::testing::ReadFileBytes(work / "s/music/theme.ogg"),
              zond::testing::ReadFileBytes(tree / "music/theme.ogg"));
    EXPECT_EQ(zond::testing::ReadFileBytes(work / "s/__Unknown/00C0FFEE"), "nameless");
    EXPECT_EQ(zond::testing::ReadFileBytes(work / "s/music/empty.dat"), "");
    EXPECT_EQ(ZondRunner()({"verify", work / "s.zond", "--names", work / "names.list"}).status, 0);
  }
}

TEST(PackCommand, NamesOutHoldsEveryNamedEntryInTableOrder) {
  TestFolder tree, work;
  PutSampleTree(tree);
  ASSERT_EQ(ZondRunner()({"pack", tree.path(), "-o", work / "s.zond", "--names-out", work / "n.list"}).status, 0);
  const std::string names = zond::testing::ReadFileBytes(work / "n.list");
  EXPECT_EQ(names.find("__Unknown"), std::string::npos);
  uint32_t previous = 0;
  size_t lines = 0;
  for (size_t start = 0; start < names.size(); ++lines) {
    const size_t end = names.find('\n', start);
    const uint32_t hash = HashName(names.substr(start, end - start));
    EXPECT_GT(hash, previous);
    previous = hash;
    start = end + 1;
  }
  EXPECT_EQ(lines, 4u);
}

TEST(PackCommand, Refusals) {
  TestFolder tree, work;
  tree.Write("a.txt", "a");
  // A file named by the very hash of another: two entries with one hash.
  tree.Write("__Unknown/" + Hex8(HashName("a.txt")), "b");
  const ZondResult same = ZondRunner()({"pack", tree.path(), "-o", work / "x.zond"});
  EXPECT_EQ(same.status, 1);
  const std::string unknown = "__Unknown/" + Hex8(HashName("a.txt"));
  EXPECT_EQ(same.err, "zond: Two files have the same hash " + Hex8(HashName("a.txt")) + ": \"" +
                          unknown + "\" and \"a.txt\"\n");
  EXPECT_FALSE(zond::testing::PathExists(work / "x.zond"));

  const ZondResult missing = ZondRunner()({"pack", tree / "nothing", "-o", work / "x.zond"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err.rfind("zond: Cannot open file \"" + platform::AbsolutePath(tree / "nothing") + "\". ", 0), 0u)
      << missing.err;

  TestFolder empty;
  const ZondResult empty_big = ZondRunner()({"pack", empty.path(), "-o", work / "e.zond", "--big-endian"});
  EXPECT_EQ(empty_big.status, 1);
  EXPECT_EQ(empty_big.err.rfind("zond: A big-endian archive cannot hold 0 files", 0), 0u);
}

TEST(PackCommand, DryRunPrintsTheTableAndWritesNothing) {
  TestFolder tree, work;
  tree.Write("b.txt", "bb");
  tree.Write("dir/a.txt", "a");
  std::string lines;
  for (const auto& [name, size] : std::map<uint32_t, std::pair<std::string, int>>{
           {HashName("b.txt"), {"b.txt", 2}}, {HashName("dir/a.txt"), {"dir/a.txt", 1}}}) {
    lines += Hex8(name) + "\t" + std::to_string(size.second) + "\t" + size.first + "\n";
  }
  const std::string archive = work / "x.zond";
  const struct {
    const char* before;  // what is at the archive's path: nothing, a file, a read-only file
    std::vector<std::string> more;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"", {}, 0, lines + "Would pack 2 entries (3 bytes before compression) into " + archive + ": new\n", ""},
      {"old", {"--names-out", work / "n.list"}, 0,
       lines + "Would pack 2 entries (3 bytes before compression) into " + archive + ": replace\n", ""},
      {"locked", {}, 1, "",
       "zond: Cannot create file \"" + platform::AbsolutePath(archive) + "\". " +
           platform::SystemErrorText(platform::PathSeparator() == '\\' ? 5 : EACCES) + "\n"},
  };
  for (const auto& c : cases) {
    std::error_code ignored;
    std::filesystem::permissions(archive, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove(archive, ignored);
    if (*c.before) zond::testing::WriteFileBytes(archive, c.before);
    if (std::string(c.before) == "locked")
      std::filesystem::permissions(archive, std::filesystem::perms::owner_read);
    std::vector<std::string> args = {"pack", tree.path(), "-o", archive, "--dry-run"};
    args.insert(args.end(), c.more.begin(), c.more.end());
    const ZondResult r = ZondRunner()(args);
    EXPECT_EQ(r.status, c.status) << c.before << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.before;
    EXPECT_EQ(r.err, c.err) << c.before;
    EXPECT_EQ(work.ListFiles(), *c.before ? "x.zond\n" : "") << c.before;
  }
  // The checks of a real pack, before anything is compressed.
  tree.Write("__Unknown/" + Hex8(HashName("b.txt")), "same hash");
  const ZondResult same = ZondRunner()({"pack", tree.path(), "-o", archive, "--dry-run"});
  EXPECT_EQ(same.status, 1);
  EXPECT_NE(same.err.find("Two files have the same hash"), std::string::npos) << same.err;
}

}  // namespace
}  // namespace zond::cli
