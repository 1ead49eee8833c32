// `zond unpack` and `zond pack` on file systems that fail them (Linux, where the test may
// mount): the messages name the file or folder and carry the system's reason, and nothing
// partial is left. Each test skips where mounting is not permitted.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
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

CliRun Zond(std::vector<std::string> args, const std::string& names) {
  args.insert(args.begin(), "zond");
  args.insert(args.end(), {"--names", names});
  std::istringstream in;
  std::ostringstream out, err;
  CliRun run;
  run.status = cli::RunZond(args, {in, out, err, false, "", {}, {}});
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

}  // namespace
}  // namespace zond::testing
