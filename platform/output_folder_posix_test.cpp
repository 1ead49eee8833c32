// POSIX only: an open output folder stays the folder it was opened as, whatever its path names
// later; what it sweeps and removes is found from its handle, never through a link swapped in.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/failure.h"
#include "platform/files.h"
#include "platform/temporary_files.h"
#include "platform/testing/test_folder.h"

namespace zond::platform {
namespace {

namespace fs = std::filesystem;

unsigned long EndedProcessId() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return static_cast<unsigned long>(child);
}

TEST(OutputFolder, SweepsStaleTemporaryFilesWhereItIsNotWhereItsPathLeadsNow) {
  zond::testing::TestFolder dir;
  const std::string stale = ".~zond" + std::to_string(EndedProcessId()) + "-1.tmp";
  dir.Write("out/sub/" + stale, "left by a killed run");
  dir.Write("outside/" + stale, "not ours");
  const auto folder = OutputFolder::OpenRoot(dir / "out/sub");
  fs::rename(dir / "out/sub", dir / "out/moved");
  fs::create_directory_symlink(dir / "outside", dir / "out/sub");
  AtomicOutputFile file(folder, "new.txt");
  EXPECT_TRUE(fs::exists(dir / ("outside/" + stale)));
  EXPECT_FALSE(fs::exists(dir / ("out/moved/" + stale)));
}

TEST(OutputFolder, RemovesOnlyEmptyFoldersAndNoLink) {
  zond::testing::TestFolder dir;
  fs::create_directories(dir / "out/empty");
  dir.Write("out/full/f.txt", "x");
  fs::create_directories(dir / "outside/target");
  fs::create_directory_symlink(dir / "outside/target", dir / "out/link");
  const auto folder = OutputFolder::OpenRoot(dir / "out");
  for (const char* name : {"empty", "full", "link", "missing"}) folder->RemoveIfEmpty(name);
  EXPECT_FALSE(fs::exists(dir / "out/empty"));
  EXPECT_TRUE(fs::exists(dir / "out/full/f.txt"));
  EXPECT_TRUE(fs::is_symlink(dir / "out/link"));
  EXPECT_TRUE(fs::exists(dir / "outside/target"));
}

TEST(OutputFolder, ExistingAndParentFollowNoLink) {
  zond::testing::TestFolder dir;
  fs::create_directories(dir / "out/a/b");
  fs::create_directories(dir / "outside");
  fs::create_directory_symlink(dir / "outside", dir / "out/link");
  const auto out = OutputFolder::OpenRoot(dir / "out");
  EXPECT_EQ(out->Existing("missing"), nullptr);
  EXPECT_THROW(out->Existing("link"), zond::Failure);
  const auto a = out->Existing("a");
  ASSERT_NE(a, nullptr);
  const auto b = a->Existing("b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Parent(a->identity())->identity(), a->identity());
  // Moved away: its folder above is no longer the one it was stepped into from.
  fs::rename(dir / "out/a/b", dir / "outside/b");
  EXPECT_EQ(b->Parent(a->identity()), nullptr);
}

// A finished file that let go of its folder takes its name only in that folder, found again
// below the output folder: a folder moved away and replaced by another of the same name in
// the meantime fails it, and nothing lands in the new one.
TEST(AtomicOutputFile, ALetGoFolderMustBeTheSameWhenTakenBack) {
  zond::testing::TestFolder dir;
  const auto root = OutputFolder::OpenRoot(dir / "out");
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced" : "the same");
    AtomicOutputFile file(root->Child("sub"), "f.txt");
    file.Write("new", 3);
    file.Finish(false);
    file.ReleaseFolder();
    if (replaced) fs::rename(dir / "out/sub", dir / "out/old"), fs::create_directory(dir / "out/sub");
    const auto found = root->Below("sub/");
    if (!replaced) {
      file.RegainFolder(found);
      file.Place();
      EXPECT_EQ(zond::testing::ReadFileBytes(dir / "out/sub/f.txt"), "new");
      continue;
    }
    try {
      file.RegainFolder(found);
      ADD_FAILURE() << "taken back";
    } catch (const Failure& failure) {
      EXPECT_NE(std::string(failure.what()).find(kFolderReplacedReason), std::string::npos) << failure.what();
    }
    EXPECT_FALSE(fs::exists(dir / "out/sub/f.txt"));
  }
}

TEST(OutputFolder, BelowStepsInWithoutLinksAndFailsOnWhatIsMissing) {
  zond::testing::TestFolder dir;
  dir.Write("out/a/b/file", "x");
  fs::create_directory_symlink(dir / "out/a", dir / "out/link");
  const auto root = OutputFolder::OpenRoot(dir / "out");
  EXPECT_EQ(root->Below("a/b/")->path(), dir / "out/a/b/");
  EXPECT_EQ(root->Below("")->path(), root->path());
  for (const char* part : {"link/b/", "a/missing/", "a/b/file/"}) {
    SCOPED_TRACE(part);
    EXPECT_THROW(root->Below(part), Failure);
  }
}

}  // namespace
}  // namespace zond::platform
