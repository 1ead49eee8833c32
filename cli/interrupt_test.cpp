// Interrupts of a real `zond` child process (POSIX): SIGINT, SIGTERM and SIGHUP in the middle
// of unpack and pack end the run with 130, 143 or 129 and one line, remove every temporary
// file, and leave the files finished before as they are. A later run removes the temporary
// files a killed run left, and nothing else.
#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "archive/testing/archive_builder.h"
#include "archive/testing/zlib_fixtures.h"
#include "cli/testing/zond_process.h"
#include "cli/testing/zond_runner.h"
#include "namebase/hash_name.h"
#include "platform/testing/test_folder.h"
#include "platform/temporary_files.h"

namespace zond::cli {
namespace {

namespace fs = std::filesystem;
using zond::testing::TestFolder;

// Long enough to be caught in the middle: an entry of 256 MiB of zeros, a file of 1 GiB to
// pack (sparse: cheap to make).
constexpr uint64_t kBigEntry = uint64_t{1} << 28;
constexpr uint64_t kBigFile = uint64_t{1} << 30;

struct SignalCase {
  int signal;
  const char* name;
  int status;
};
const SignalCase kSignals[] = {{SIGINT, "SIGINT", 130}, {SIGTERM, "SIGTERM", 143}, {SIGHUP, "SIGHUP", 129}};

// The names in a folder (not below it).
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

bool HoldsTemporaryFileOf(const std::string& folder, unsigned long pid) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (platform::TemporaryFileOwner(it->path().filename().string()) == pid) return true;
  }
  return false;
}

// A file of the process in the folder not yet in place: under a temporary name, or (Linux,
// O_TMPFILE) unnamed and open, which /proc shows as "FOLDER/#INODE (deleted)".
bool WritesAFileIn(const std::string& folder, unsigned long pid) {
  if (HoldsTemporaryFileOf(folder, pid)) return true;
  std::error_code error;
  const std::string unnamed = fs::canonical(folder, error).string() + "/#";
  if (error) return false;
  const fs::path descriptors = "/proc/" + std::to_string(pid) + "/fd";
  for (fs::directory_iterator it(descriptors, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code unreadable;
    const std::string target = fs::read_symlink(it->path(), unreadable).string();
    if (!unreadable && target.rfind(unnamed, 0) == 0) return true;
  }
  return false;
}

// Waits until `ready` holds while the child runs, then delivers the signal to it while it is
// stopped, so that the signal finds it exactly in that state. False when the child ended first.
bool SignalWhen(testing::ZondProcess& zond, const std::function<bool()>& ready, int signal) {
  while (!ready()) {
    if (!zond.Running()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  zond.Signal(SIGSTOP);
  const bool still = ready();
  zond.Signal(signal);
  zond.Signal(SIGCONT);
  return still;
}

const std::string& BigZeros() {
  static const std::string packed = zond::testing::ZlibCompressZeros(kBigEntry);
  return packed;
}

TEST(Interrupt, UnpackRemovesItsTemporaryFileAndKeepsTheFinishedOnes) {
  for (const SignalCase& c : kSignals) {
    TestFolder folder;
    zond::testing::ArchiveBuilder()
        .AddStored(HashName("a.txt"), "first")
        .AddStored(HashName("b.txt"), "second")
        .AddCompressed(HashName("big.bin"), BigZeros(), static_cast<uint32_t>(kBigEntry))
        .WriteFile(folder / "a.zond");
    zond::testing::WriteFileBytes(folder / "names.list", "a.txt\nb.txt\nbig.bin\n");
    const std::string out = folder / "out";
    testing::ZondProcess zond({"unpack", folder / "a.zond", "--names", folder / "names.list", "-o",
                               out, "-j", "1", "-q"},
                              folder / "stdout.txt", folder / "stderr.txt");
    const bool caught = SignalWhen(zond, [&] {
      return fs::exists(out + "/b.txt") && WritesAFileIn(out, zond.pid());
    }, c.signal);
    ASSERT_TRUE(caught) << c.name << ": the run ended before big.bin was begun";
    EXPECT_EQ(zond.Wait(), c.status) << c.name;
    EXPECT_EQ(zond.Errors(), std::string("zond: interrupted by ") + c.name + "\n");
    EXPECT_EQ(Names(out), (std::set<std::string>{"a.txt", "b.txt"})) << c.name;
    EXPECT_EQ(zond::testing::ReadFileBytes(out + "/a.txt"), "first");
    EXPECT_EQ(zond::testing::ReadFileBytes(out + "/b.txt"), "second");
  }
}

TEST(Interrupt, PackRemovesEveryTemporaryFile) {
  TestFolder tree;
  tree.Write("a.txt", "small");
  {
    std::ofstream(tree / "big.bin");  // a sparse file: cheap to make, long to pack
    fs::resize_file(tree / "big.bin", kBigFile);
  }
  for (const SignalCase& c : kSignals) {
    TestFolder work, logs;
    zond::testing::WriteFileBytes(work / "old.zond", "an archive of an earlier run");
    testing::ZondProcess zond({"pack", tree.path(), "-o", work / "old.zond", "--names-out",
                               work / "names.list"},
                              logs / "stdout.txt", logs / "stderr.txt");
    const bool caught =
        SignalWhen(zond, [&] { return HoldsTemporaryFileOf(work.path(), zond.pid()); }, c.signal);
    ASSERT_TRUE(caught) << c.name << ": the run ended before it was caught";
    EXPECT_EQ(zond.Wait(), c.status) << c.name;
    EXPECT_EQ(zond.Errors(), std::string("zond: interrupted by ") + c.name + "\n");
    EXPECT_EQ(Names(work.path()), (std::set<std::string>{"old.zond"})) << c.name;
    EXPECT_EQ(zond::testing::ReadFileBytes(work / "old.zond"), "an archive of an earlier run");
  }
}

// What a killed run left: temporary files of its form whose process is gone. The next run
// into those folders removes them and nothing else.
TEST(Interrupt, ALaterRunRemovesTheTemporaryFilesOfAKilledRun) {
  TestFolder folder;
  zond::testing::ArchiveBuilder()
      .AddStored(HashName("a.txt"), "a")
      .AddStored(HashName("sub/b.txt"), "b")
      .WriteFile(folder / "a.zond");
  zond::testing::WriteFileBytes(folder / "names.list", "a.txt\nsub/b.txt\n");
  const std::string out = folder / "out";
  fs::create_directories(out + "/sub");
  // A run that was killed: it never removed its temporary files.
  testing::ZondProcess killed({"hash", "x"}, folder / "k.out", folder / "k.err");
  killed.Wait();
  const std::string stale = ".~zond" + std::to_string(killed.pid()) + "-0.tmp";
  const std::set<std::string> foreign = {"notes.tmp", ".~zond" + std::to_string(killed.pid()) + ".tmp",
                                         stale + ".kept"};
  for (const std::string& dir : {out, out + "/sub"}) {
    zond::testing::WriteFileBytes(dir + "/" + stale, "half an entry");
    for (const std::string& name : foreign) zond::testing::WriteFileBytes(dir + "/" + name, "mine");
  }
  const testing::ZondResult r = testing::ZondRunner()(
      {"unpack", folder / "a.zond", "--names", folder / "names.list", "-o", out, "-q"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::set<std::string> expected = foreign;
  expected.insert({"a.txt", "sub"});
  EXPECT_EQ(Names(out), expected);
  expected = foreign;
  expected.insert("b.txt");
  EXPECT_EQ(Names(out + "/sub"), expected);
}

}  // namespace
}  // namespace zond::cli

#endif
