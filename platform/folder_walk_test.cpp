#include "platform/folder_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "platform/failure.h"
#include "platform/files.h"
#include "platform/testing/test_folder.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zond::platform {
namespace {

using testing::TestFolder;

// The files a walk finds, by relative name, with the bytes read through the path it gives.
std::map<std::string, std::string> Walked(const std::string& folder, WalkResult* result = nullptr) {
  std::map<std::string, std::string> found;
  WalkResult walk = ForEachRegularFile(folder, [&found](const std::string& name, const std::string& path) {
    const InputFile file(path, InputFile::Sharing::kReadOnly);
    std::string bytes(file.Size(), '\0');
    bytes.resize(file.ReadAt(0, bytes.data(), bytes.size()));
    found[name] = bytes;
  });
  if (result != nullptr) *result = std::move(walk);
  return found;
}

TEST(ForEachRegularFile, FindsEveryFileByItsRelativeName) {
  TestFolder tree;
  tree.Write("a.txt", "a");
  tree.Write("sub/b.txt", "b");
  tree.Write("sub/deeper/c.txt", "c");
  std::filesystem::create_directories(tree / "empty/folder");
  WalkResult result;
  const std::map<std::string, std::string> expected = {{"a.txt", "a"}, {"sub/b.txt", "b"}, {"sub/deeper/c.txt", "c"}};
  EXPECT_EQ(Walked(tree.path(), &result), expected);
  EXPECT_EQ(result.skipped.Total(), 0u);
  EXPECT_TRUE(result.unreadable.empty());
}

TEST(ForEachRegularFile, AFolderThatIsMissingFails) {
  TestFolder tree;
  EXPECT_THROW(Walked(tree / "missing"), Failure);
}

// Longer than the 260 characters of Windows' plain paths (walked there behind \\?\), made and
// read through the platform's own functions.
TEST(ForEachRegularFile, WalksPathsLongerThanWindowsPlainPaths) {
  TestFolder tree;
  std::string relative;
  for (int i = 0; i < 8; ++i) {
    relative += std::string(60, static_cast<char>('a' + i)) + "/";
    ASSERT_TRUE(MakeFolder(tree / relative));
  }
  relative += "bottom.txt";
  AtomicOutputFile file(tree / relative);
  file.Write("deep", 4);
  file.Commit();
  WalkResult result;
  const std::map<std::string, std::string> expected = {{relative, "deep"}};
  EXPECT_EQ(Walked(tree.path(), &result), expected);
  EXPECT_TRUE(result.unreadable.empty());
}

#if !defined(_WIN32)
// Deeper than the system takes in one path (PATH_MAX): made a folder at a time, walked, and
// every file read through the path the walk gives.
TEST(ForEachRegularFile, WalksATreeDeeperThanTheLongestPath) {
  TestFolder tree;
  const std::string step(200, 'd');
  std::string relative;
  int folder = open(tree.path().c_str(), O_RDONLY | O_DIRECTORY);
  while (relative.size() < 9000) {
    ASSERT_EQ(mkdirat(folder, step.c_str(), 0755), 0);
    const int next = openat(folder, step.c_str(), O_RDONLY | O_DIRECTORY);
    close(folder);
    folder = next;
    relative += step + "/";
  }
  const int file = openat(folder, "bottom.txt", O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(write(file, "deep", 4), 4);
  close(file);
  close(folder);
  WalkResult result;
  const std::map<std::string, std::string> expected = {{relative + "bottom.txt", "deep"}};
  EXPECT_EQ(Walked(tree.path(), &result), expected);
  EXPECT_TRUE(result.unreadable.empty()) << result.unreadable.front();
}

// Links are counted, never followed; a folder that cannot be read is listed and the walk goes
// on (root reads every folder, so that part holds only for other users).
TEST(ForEachRegularFile, CountsLinksAndListsWhatCannotBeRead) {
  TestFolder tree;
  tree.Write("a.txt", "a");
  tree.Write("locked/x.txt", "x");
  tree.Write("open/y.txt", "y");
  ASSERT_EQ(symlink("open", (tree / "link").c_str()), 0);
  ASSERT_EQ(chmod((tree / "locked").c_str(), 0), 0);
  const bool permissions_hold = access((tree / "locked").c_str(), R_OK) != 0;
  WalkResult result;
  const std::map<std::string, std::string> found = Walked(tree.path(), &result);
  chmod((tree / "locked").c_str(), 0755);
  EXPECT_EQ(result.skipped.symbolic_links, 1u);
  EXPECT_EQ(found.count("a.txt") + found.count("open/y.txt"), 2u);
  EXPECT_EQ(found.count("link/y.txt"), 0u);
  if (permissions_hold) {
    const std::vector<std::string> unreadable = {
        CannotOpenFileMessage(AbsolutePath(tree / "locked"), SystemErrorText(EACCES))};
    EXPECT_EQ(result.unreadable, unreadable);
    EXPECT_EQ(found.count("locked/x.txt"), 0u);
  }
}
#endif

}  // namespace
}  // namespace zond::platform
