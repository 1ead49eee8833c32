/*
 * Pins down three things: which file names count as temporary ones, that a new name carries the id
 * of the running process, and that a sweep deletes a file only when its name has the form and its
 * process is gone. The sweep test builds its names by hand around an id from EndedProcessId, then
 * compares what is left in the folder with the set that must stay.
 */
#include "platform/temporary_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/files.h"
#include "platform/testing/test_folder.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace zond::platform {
namespace {

using zond::testing::TestFolder;
namespace fs = std::filesystem;

#if defined(_WIN32)
// Spelled out here instead of taken from kTemporaryNamePrefix, so the tests hold the prefix itself
// fixed.
const std::string kPrefix = "~zond";
#else
const std::string kPrefix = ".~zond";
#endif

// Form alone decides here: "0-0" yields owner 0, although ProcessIsRunning on POSIX turns 0 down.
TEST(TemporaryFileOwner, OnlyTheExactFormNamesAProcess) {
  const struct {
    std::string name;
    std::optional<unsigned long> owner;
  } cases[] = {
      {kPrefix + "123-4.tmp", 123},
      {kPrefix + "0-0.tmp", 0},
      {kPrefix + "123-4.tmp.bak", std::nullopt},
      {"x" + kPrefix + "123-4.tmp", std::nullopt},
      {kPrefix + "123.tmp", std::nullopt},
      {kPrefix + "-4.tmp", std::nullopt},
      {kPrefix + "123-.tmp", std::nullopt},
      {kPrefix + "12a-4.tmp", std::nullopt},
      {kPrefix + "123-4-5.tmp", std::nullopt},
      {kPrefix + "+1-4.tmp", std::nullopt},
      {kPrefix + "123-4.TMP", std::nullopt},
      {kPrefix + "99999999999999999999-1.tmp", std::nullopt},  // no process id that long
      {"zond123-4.tmp", std::nullopt},
      {"game.zond", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(TemporaryFileOwner(c.name), c.owner) << c.name;
}

TEST(NewTemporaryPath, HasTheFormAndNamesThisProcess) {
  const std::string a = NewTemporaryPath("dir/"), b = NewTemporaryPath("dir/");
  EXPECT_NE(a, b);
  ASSERT_EQ(a.rfind("dir/", 0), 0u);
  // substr(4) drops "dir/", because TemporaryFileOwner takes a name without its folder.
  EXPECT_EQ(TemporaryFileOwner(a.substr(4)), CurrentProcessId());
  EXPECT_TRUE(ProcessIsRunning(CurrentProcessId()));
}

// A process id that is gone: a child that has ended (POSIX), or one no system hands out.
unsigned long EndedProcessId() {
#if !defined(_WIN32)
  const pid_t child = fork();
  if (child == 0) _exit(0);
  // Until it is reaped, an ended child keeps its process id and kill(pid, 0) still succeeds, so it
  // would count as running.
  waitpid(child, nullptr, 0);
  return static_cast<unsigned long>(child);
#else
  return 4000000000ul;
#endif
}

TEST(RemoveStaleTemporaryFiles, RemovesOnlyOurFormWhoseProcessIsGone) {
  TestFolder dir;
  const std::string folder = dir.path();
  const unsigned long gone = EndedProcessId();
  ASSERT_FALSE(ProcessIsRunning(gone));
  // Above INT32_MAX, so POSIX answers without calling kill, where the id cast to pid_t would turn
  // negative and address a process group.
  ASSERT_FALSE(ProcessIsRunning(4000000000ul));
  const std::string stale = kPrefix + std::to_string(gone) + "-7.tmp";
  const std::string impossible = kPrefix + "4000000000-1.tmp";
  const std::string mine = kPrefix + std::to_string(CurrentProcessId()) + "-999999.tmp";
  const std::set<std::string> kept = {
      mine,                                               // this process's own
      kPrefix + std::to_string(gone) + "-7.tmp.keep",     // not the form
      "notes" + kPrefix + std::to_string(gone) + "-7.tmp",
      "game.zond",
      kPrefix + std::to_string(gone) + "-8.tmp",          // a folder of that name
  };
  for (const std::string& name : {stale, impossible}) dir.Write(name, "left by a killed run");
  for (const std::string& name : kept) {
    // The folder's name has the stale form and a dead owner; only its being a folder spares it.
    if (name.ends_with("-8.tmp")) fs::create_directory(dir / name);
    else dir.Write(name, "keep");
  }
  // A folder is swept once per process, so this relies on TestFolder's unique path.
  RemoveStaleTemporaryFiles(folder);
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename().string());
  EXPECT_EQ(names, kept);
}

}  // namespace
}  // namespace zond::platform
