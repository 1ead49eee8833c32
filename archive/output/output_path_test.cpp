/*
 * Pins how an archive's path becomes its output folder, how entry names are split or refused, and
 * how missing folders are made. The string rules run from tables in a loop, with expected paths
 * written with '/' and turned into this system's form where needed. Tests that need a real folder
 * each take their own TestFolder, so none depends on what another left on disk.
 */
#include "archive/output/output_path.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/failure.h"
#include "platform/files.h"
#include "platform/testing/test_folder.h"

namespace zond {
namespace {

// A path with '/' written in this system's separators.
std::string Native(std::string path) {
  for (char& c : path) {
    if (c == '/') c = platform::PathSeparator();
  }
  return path;
}

// The search for the dot starts at index 1: ".x.zond" is cut at index 2 and gives ".x", while
// ".zond" has no later dot and keeps its whole name. Dots in folder names such as "my.games" do
// not count.
TEST(OutputRoot, FileNameUpToItsFirstDotInsideTheArchivesFolder) {
  testing::TestFolder folder;
  const struct {
    const char* archive;  // relative to the temp folder
    const char* root;
  } cases[] = {
      {"sound.zond", "sound/"},
      {"sound.en.zond", "sound/"},
      {".x.zond", ".x/"},
      {"sound", "sound_unpacked/"},
      {".zond", ".zond_unpacked/"},
      {"..zond", "..zond_unpacked/"},
      {"my.games/data/sound.zond", "my.games/data/sound/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    EXPECT_EQ(OutputRoot(folder / c.archive), folder / c.root);
  }
}

TEST(OutputRoot, RelativePathsAreMadeAbsolute) {
  const std::string root = OutputRoot(Native("data/sound.zond"));
  EXPECT_EQ(root, platform::AbsolutePath(Native("data/sound/")));
  EXPECT_EQ(OutputRoot("sound.zond"), platform::AbsolutePath("sound") + platform::PathSeparator());
}

TEST(FileNameOf, LastPartOfThePath) {
  EXPECT_EQ(FileNameOf(Native("/a/b/sound.en.zond")), "sound.en.zond");
  EXPECT_EQ(FileNameOf("C:sound.zond"), "sound.zond");
  EXPECT_EQ(FileNameOf("sound.zond"), "sound.zond");
}

TEST(SplitOutputName, FolderPartUpToTheLastSeparator) {
  const struct {
    const char* name;
    const char* folder;
    const char* file;
  } cases[] = {
      {"music/theme.ogg", "music/", "theme.ogg"},
      {"a/b/c.txt", "a/b/", "c.txt"},
      {"plain", "", "plain"},
      {"__Unknown/0000ABCD", "__Unknown/", "0000ABCD"},
      {"Data\\Textures\\sky.dds", "Data/Textures/", "sky.dds"},
      {"a/b\\c.txt", "a/b/", "c.txt"},
      // A run of separators is one (it would be an empty folder name).
      {"x//y.txt", "x/", "y.txt"},
      {"a\\/b///c", "a/b/", "c"},
  };
  for (const auto& c : cases) {
    const OutputName n = SplitOutputName(c.name);
    EXPECT_EQ(n.folder_part, Native(c.folder)) << c.name;
    EXPECT_EQ(n.file_part, c.file) << c.name;
  }
}

TEST(CheckSafeName, RefusesNamesThatLeaveTheOutputFolder) {
  // A component is cut at its first '.', stripped of trailing blanks and upper-cased before the
  // device check, so "NUL .txt" is matched as "NUL".
  const char* const unsafe[] = {
      "/etc/passwd", "\\windows\\win.ini", "C:evil", "a/b:c", "../up", "a/../../up", "a\\..\\up",
      "..", "a/.. /b", "a/.../b", "dir/", "", "CON", "con.txt", "a/Nul.tar.gz", "PRN", "aux/x",
      "COM1", "com9.log", "LPT1", "lpt9.txt", "NUL .txt", "CONIN$", "conout$.txt", "a/Clock$",
      "CLOCK$ .log", "COM\xB9", "lpt\xB3.txt", "COM\xC2\xB9", "LPT\xC2\xB2.txt", "x/CONOUT$/y",
      // What no Windows file name holds: the Windows programs could never write these.
      "a?.txt", "x/*", "a<b", "a>b", "a|b", "say\"hi\"", "tab\there", "line\nbreak", "bell\x07",
      "esc\x1B[31m", "dir\x1F/f"};
  for (const char* name : unsafe) {
    try {
      CheckSafeName(name);
      ADD_FAILURE() << "accepted: " << name;
    } catch (const Failure& f) {
      EXPECT_EQ(std::string(f.what()), std::string("Unsafe file name \"") + name + "\"");
    }
  }
  // Near misses: "a..b" holds other characters beside its dots, "./x" has only one dot, and
  // "COM10" leaves two characters after "COM" that are no superscript digit.
  const char* const safe[] = {"music/theme.ogg", "a..b/c", "..a", "a/.hidden", "CONSOLE.txt",
                              "COM10", "LPT0", "xcon", "__Unknown/0000ABCD", "a b/c d", "./x",
                              "CONIN", "CONIN$$", "CLOCK", "$CLOCK$", "COM\xC2\xB4", "COM\xB4", "COM\xC2"};
  for (const char* name : safe) EXPECT_NO_THROW(CheckSafeName(name)) << name;
}

TEST(EnsureFolderPath, MakesEveryMissingFolderFromTheTopDown) {
  testing::TestFolder folder;
  EXPECT_TRUE(EnsureFolderPath(""));
  EXPECT_TRUE(EnsureFolderPath(std::string(1, platform::PathSeparator())));  // a root counts as present
  const std::string drive = folder.path().substr(0, 2);
  // Without a drive letter the second character is no ':', and the drive cases are skipped.
  if (drive[1] == ':') {
    EXPECT_TRUE(EnsureFolderPath(drive));
    EXPECT_TRUE(EnsureFolderPath(drive + "\\"));
  }
  EXPECT_TRUE(EnsureFolderPath(folder / "a/b/c/"));
  EXPECT_TRUE(platform::FolderExists(folder / "a/b/c"));
  EXPECT_TRUE(EnsureFolderPath(folder / "a/b"));  // present already
  testing::WriteFileBytes(folder / "file", "x");
  // A regular file stands where a folder is needed, so the walk fails there and "sub" is not made.
  EXPECT_FALSE(EnsureFolderPath(folder / "file/sub/"));
  EXPECT_FALSE(platform::FolderExists(folder / "file/sub"));
}

// A thread that finds a level missing may lose the race to make it, and that must still count as
// success.
TEST(EnsureFolderPath, ConcurrentMakersAllSucceed) {
  testing::TestFolder folder;
  std::vector<std::thread> threads;
  // int and not bool: vector<bool> packs its elements into shared words, so threads writing
  // neighbouring ones would race.
  std::vector<int> results(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] { results[t] = EnsureFolderPath(folder / "x/y/z/w/"); });
  }
  for (auto& t : threads) t.join();
  for (int r : results) EXPECT_EQ(r, 1);
  EXPECT_TRUE(platform::FolderExists(folder / "x/y/z/w"));
}

}  // namespace
}  // namespace zond
