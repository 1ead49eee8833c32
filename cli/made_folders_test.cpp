#include "cli/made_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/testing/test_folder.h"

namespace zond::cli {
namespace {

namespace fs = std::filesystem;
using zond::testing::TestFolder;

std::string Sep() { return std::string(1, platform::PathSeparator()); }

// Makes the folders of `folder_part` ('/'-separated) below root as a run does, one at a time.
void MakeAsTheRunDoes(std::shared_ptr<const platform::OutputFolder> folder, const std::string& folder_part) {
  for (size_t start = 0, end; start < folder_part.size(); start = end + 1) {
    end = folder_part.find('/', start);
    folder = folder->Child(folder_part.substr(start, end - start));
  }
}

TEST(MadeFolders, RemovesWhatTheRunMadeAndKeepsWhatWasThere) {
  TestFolder dir;
  fs::create_directories(dir / "out/kept");
  MadeFolders made(dir / ("out" + Sep()), {"kept/new/a.txt", "fresh/deep/b.txt", "top.txt"});
  const auto root = platform::OutputFolder::OpenRoot(dir / "out");
  made.NoteMissing(root);
  MakeAsTheRunDoes(root, "kept/new/");
  MakeAsTheRunDoes(root, "fresh/deep/");
  dir.Write("out/fresh/written.txt", "a file the run kept");
  made.RemoveEmpty(root);
  EXPECT_TRUE(fs::exists(dir / "out/kept"));
  EXPECT_FALSE(fs::exists(dir / "out/kept/new"));
  EXPECT_FALSE(fs::exists(dir / "out/fresh/deep"));
  EXPECT_TRUE(fs::exists(dir / "out/fresh/written.txt"));
}

TEST(MadeFolders, AnOutputFolderTheRunMadeGoesWhenEmpty) {
  TestFolder dir;
  MadeFolders made(dir / ("new-out" + Sep()), {"a/b.txt"});
  const auto root = platform::OutputFolder::OpenRoot(dir / "new-out");
  made.NoteMissing(root);
  MakeAsTheRunDoes(root, "a/");
  made.RemoveEmpty(root);
  EXPECT_FALSE(fs::exists(dir / "new-out"));
}

#if !defined(_WIN32)
// A folder the run made, swapped for a link to another tree before the removal: nothing in
// that tree is removed (the removal steps in from the output folder and enters no link).
TEST(MadeFolders, AFolderSwappedForALinkIsNotEntered) {
  TestFolder dir;
  fs::create_directories(dir / "out");
  fs::create_directories(dir / "outside/x");
  MadeFolders made(dir / ("out" + Sep()), {"sub/x/f.txt"});
  const auto root = platform::OutputFolder::OpenRoot(dir / "out");
  made.NoteMissing(root);
  MakeAsTheRunDoes(root, "sub/x/");
  fs::rename(dir / "out/sub", dir / "moved");
  fs::create_directory_symlink(dir / "outside", dir / "out/sub");
  made.RemoveEmpty(root);
  EXPECT_TRUE(fs::exists(dir / "outside/x"));
  EXPECT_TRUE(fs::is_symlink(dir / "out/sub"));
}

// Deeper than any path the system takes whole (3,001 folders, about 12 KB): every one goes.
TEST(MadeFolders, RemovesATreeDeeperThanAPathCanName) {
  TestFolder dir;
  fs::create_directories(dir / "out");
  std::string deep;
  for (int i = 0; i < 3001; ++i) deep += "abc/";
  MadeFolders made(dir / ("out" + Sep()), {deep + "f.txt"});
  const auto root = platform::OutputFolder::OpenRoot(dir / "out");
  made.NoteMissing(root);
  MakeAsTheRunDoes(root, deep);
  ASSERT_NE(root->Existing("abc"), nullptr);
  made.RemoveEmpty(root);
  EXPECT_EQ(root->Existing("abc"), nullptr);
}
#endif

}  // namespace
}  // namespace zond::cli
