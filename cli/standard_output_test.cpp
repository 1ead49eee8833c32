// Output that cannot be written is a failure of the run: `zond ... > /dev/full` and a closed
// standard output fail with "zond: standard output: REASON" and exit status 1.
#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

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
