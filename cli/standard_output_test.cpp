// Output that cannot be written is a failure of the run: `zond ... > /dev/full` and a closed
// standard output fail with "zond: standard output: REASON" and exit status 1.
#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "archive/testing/archive_builder.h"
#include "cli/testing/zond_process.h"
#include "cli/testing/zond_runner.h"
#include "namebase/hash_name.h"
#include "platform/testing/test_folder.h"
#include "platform/files.h"

namespace zond::cli {
namespace {

using zond::testing::ArchiveBuilder;
using zond::testing::TestFolder;

// A stream buffer that takes nothing, as a full disk behind standard output.
class RefusingBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
};

struct OutputCase {
  const char* label;
  std::vector<std::string> args;  // "@" stands for the test folder
};

std::vector<OutputCase> OutputCases() {
  return {
      {"list", {"list", "@a.zond", "--names", "@names.list"}},
      {"list --json", {"list", "@a.zond", "--names", "@names.list", "--json"}},
      {"hash", {"hash", "a.txt"}},
      {"verify", {"verify", "@a.zond", "--names", "@names.list"}},
      {"unpack's summary", {"unpack", "@a.zond", "--names", "@names.list", "-o", "@out", "-q"}},
      {"pack's summary", {"pack", "@tree", "-o", "@packed.zond"}},
      {"--help", {"--help"}},
      {"--version", {"--version"}},
  };
}

struct Fixture {
  Fixture() {
    ArchiveBuilder().AddStored(HashName("a.txt"), "aaa").WriteFile(folder / "a.zond");
    zond::testing::WriteFileBytes(folder / "names.list", "a.txt\n");
    folder.Write("tree/x.txt", "x");
  }
  std::vector<std::string> Args(std::vector<std::string> args) const {
    for (std::string& a : args) {
      if (a.rfind("@", 0) == 0) a = folder / a.substr(1);
    }
    return args;
  }
  TestFolder folder;
};

TEST(StandardOutput, AStreamThatTakesNothingFailsTheRunWithItsReason) {
  const Fixture f;
  for (const OutputCase& c : OutputCases()) {
    RefusingBuffer refusing;
    std::ostream out(&refusing);
    std::istringstream in;
    std::ostringstream err;
    std::vector<std::string> args = f.Args(c.args);
    args.insert(args.begin(), "zond");
    const ZondConsole console{in, out, err, false, f.folder / "none.list",
                              [] { return std::string("No space left on device"); }, false, {}};
    EXPECT_EQ(RunZond(args, console), 1) << c.label;
    EXPECT_EQ(err.str(), "zond: standard output: No space left on device\n") << c.label;
  }
}

#if !defined(_WIN32)
TEST(StandardOutput, DevFullFailsEveryCommandThatPrints) {
  const Fixture f;
  for (const OutputCase& c : OutputCases()) {
    testing::ZondProcess zond(f.Args(c.args), "/dev/full", f.folder / "err.txt");
    EXPECT_EQ(zond.Wait(), 1) << c.label;
    EXPECT_EQ(zond.Errors(), "zond: standard output: " + platform::SystemErrorText(ENOSPC) + "\n")
        << c.label;
  }
}

TEST(StandardOutput, ARegularFileGetsEverythingAndTheRunSucceeds) {
  const Fixture f;
  testing::ZondProcess zond(f.Args({"list", "@a.zond", "--names", "@names.list"}),
                            f.folder / "out.txt", f.folder / "err.txt");
  EXPECT_EQ(zond.Wait(), 0);
  EXPECT_EQ(zond.Errors(), "");
  EXPECT_EQ(zond::testing::ReadFileBytes(f.folder / "out.txt"), "a.txt\t00000024\t3\t3\n");
}

// Started with standard output and errors closed (`>&- 2>&-`), zond opens the null device on
// them first, so no file it opens takes their numbers and no message lands in one. The name
// base is a pipe that nobody writes yet: zond waits there with the archive open.
TEST(StandardOutput, ClosedStreamsGetTheNullDeviceNotAFile) {
  const Fixture f;
  const std::string fifo = f.folder / "names.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  testing::ZondProcess zond(f.Args({"list", "@a.zond", "--names", "@names.fifo"}), "", "");
  const std::string fds = "/proc/" + std::to_string(zond.pid()) + "/fd/";
  auto target = [&fds](int fd) {
    char buffer[4096];
    const ssize_t n = readlink((fds + std::to_string(fd)).c_str(), buffer, sizeof buffer);
    return n < 0 ? std::string() : std::string(buffer, static_cast<size_t>(n));
  };
  auto archive_open = [&] {
    for (int fd = 0; fd < 64; ++fd)
      if (target(fd) == f.folder / "a.zond") return true;
    return false;
  };
  while (zond.Running() && !archive_open()) usleep(1000);
  EXPECT_EQ(target(1), "/dev/null");
  EXPECT_EQ(target(2), "/dev/null");
  zond::testing::WriteFileBytes(fifo, "a.txt\n");  // lets it go on
  EXPECT_EQ(zond.Wait(), 0);
}

// Output too large for one buffer: the failure is found by the flush in the middle as well.
TEST(StandardOutput, LongOutputToDevFullFailsOnce) {
  const Fixture f;
  std::vector<std::string> args = {"hash"};
  for (int i = 0; i < 20000; ++i) args.push_back("name" + std::to_string(i));
  testing::ZondProcess zond(args, "/dev/full", f.folder / "err.txt");
  EXPECT_EQ(zond.Wait(), 1);
  EXPECT_EQ(zond.Errors(), "zond: standard output: " + platform::SystemErrorText(ENOSPC) + "\n");
}
#endif

}  // namespace
}  // namespace zond::cli
