// `zond unpack` and `zond pack` on file systems that fail them (Linux, where the test may
// mount): the messages name the file or folder and carry the system's reason, and nothing
// partial is left. Each test skips where mounting is not permitted.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <sstream>

#include "archive/testing/archive_builder.h"
#include "archive/testing/zlib_fixtures.h"
#include "cli/zond_cli.h"
#include "namebase/hash_name.h"
#include "platform/files.h"
#include "platform/testing/test_folder.h"
#include "tests/hardening/scoped_mount.h"

namespace zond::testing {
namespace {

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

// `names` empty: no --names (pack has none).
CliRun Zond(std::vector<std::string> args, const std::string& names) {
  args.insert(args.begin(), "zond");
  if (!names.empty()) args.insert(args.end(), {"--names", names});
  std::istringstream in;
  std::ostringstream out, err;
  CliRun run;
  run.status = cli::RunZond(args, {in, out, err, false, "", {}, false, {}});
  run.out = out.str();
  run.err = err.str();
  return run;
}

class CliFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(_WIN32)
    GTEST_SKIP() << "the mounts are staged natively";
#endif
    std::filesystem::create_directories(mounted_);
    names_ = folder_.Write("names.list", "first.txt\nbig.bin\n");
  }
  bool Mount(bool read_only, size_t size = 0) {
    const bool ok = read_only ? mount_.BindReadOnly(mounted_) : mount_.MountTmpfs(mounted_, size);
    if (!ok) skip_reason_ = mount_.error();
    return ok;
  }

  TestFolder folder_;
  std::string mounted_ = folder_ / "mounted";
  std::string names_;
  std::string skip_reason_;
  ScopedMount mount_;  // after the folder: unmounted before it is removed
};

TEST_F(CliFaultTest, AnOutputFolderOnAReadOnlyFileSystemIsReportedAsItself) {
  if (!Mount(/*read_only=*/true)) GTEST_SKIP() << skip_reason_;
  const std::string archive = folder_ / "a.zond";
  ArchiveBuilder().AddStored(HashName(".hidden"), "x").AddStored(HashName("first.txt"), "y").WriteFile(archive);
  for (const char* sub : {"out", "out/deeper"}) {
    const std::string output = mounted_ + "/" + sub;
    const CliRun run = Zond({"unpack", archive, "-o", output, "-q"}, names_);
    EXPECT_EQ(run.status, 1) << sub;
    EXPECT_EQ(run.err, "zond: Cannot create file \"" + output + "\". " +
                           platform::SystemErrorText(EROFS) + "\n");
  }
  EXPECT_TRUE(std::filesystem::is_empty(mounted_));
}

// A full disk: the entry's or the archive's failure with the system's reason, nothing partial.
TEST_F(CliFaultTest, AFullDiskIsAStreamWriteErrorWithTheSystemsReason) {
  if (!Mount(/*read_only=*/false, size_t{1} << 20)) GTEST_SKIP() << skip_reason_;
  const std::string big = IncompressibleBytes(size_t{2} << 20);
  const std::string archive = folder_ / "a.zond";
  ArchiveBuilder()
      .AddStored(HashName("first.txt"), "first")
      .AddCompressed(HashName("deep/er/big.bin"), ZlibCompress(big, 1), static_cast<uint32_t>(big.size()))
      .WriteFile(archive);
  names_ = folder_.Write("names.list", "first.txt\ndeep/er/big.bin\n");
  const std::string full = platform::SystemErrorText(ENOSPC);
  std::filesystem::create_directories(mounted_ + "/out/empty-before");
  // Claimed sizes the disk cannot hold are refused before anything is written; past that
  // check, the disk fills up during the run.
  const CliRun refused = Zond({"unpack", archive, "-o", mounted_ + "/out", "-q", "-j", "1"}, names_);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err.rfind("zond: Not enough free space in \"" + mounted_ + "/out/\"", 0), 0u) << refused.err;
  EXPECT_TRUE(std::filesystem::is_empty(mounted_ + "/out/empty-before"));
  EXPECT_FALSE(std::filesystem::exists(mounted_ + "/out/first.txt"));
  const CliRun unpack =
      Zond({"unpack", archive, "-o", mounted_ + "/out", "-q", "-j", "1", "--no-space-check"}, names_);
  EXPECT_EQ(unpack.status, 1);
  EXPECT_EQ(unpack.err, "zond: deep/er/big.bin: Stream write error (" + full + ")\n");
  EXPECT_EQ(ReadFileBytes(mounted_ + "/out/first.txt"), "first");
  // No temporary file, and no folder made for the entry that was never written; a folder that
  // was there before stays.
  std::set<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(mounted_ + "/out"))
    names.insert(e.path().lexically_relative(mounted_ + "/out").generic_string());
  EXPECT_EQ(names, (std::set<std::string>{"empty-before", "first.txt"}));
  // Nothing written at all: not even the output folder stays.
  const CliRun only_big = Zond(
      {"unpack", archive, "-o", mounted_ + "/fresh", "-q", "--include", "deep/**", "--no-space-check"}, names_);
  EXPECT_EQ(only_big.status, 1);
  EXPECT_FALSE(std::filesystem::exists(mounted_ + "/fresh"));

  folder_.Write("tree/big.bin", big);
  const std::string packed = mounted_ + "/packed.zond";
  const CliRun pack = Zond({"pack", folder_ / "tree", "-o", packed, "--level", "0"}, "");
  EXPECT_EQ(pack.status, 1);
  EXPECT_EQ(pack.err, "zond: " + packed + ": Stream write error (" + full + ")\n");
  EXPECT_FALSE(std::filesystem::exists(packed));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mounted_), {}), 1) << "only out/";
  std::filesystem::remove_all(mounted_ + "/out");
}

}  // namespace
}  // namespace zond::testing
