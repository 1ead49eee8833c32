#include "archive/output/direct_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "archive/output/entry_writer.h"
#include "archive/testing/zlib_fixtures.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/testing/test_folder.h"

namespace zond {
namespace {

using testing::FailureOf;
using testing::ReadFileBytes;
using testing::TestFolder;
using testing::WriteFileBytes;

TEST(DirectOutput, WritesUnderItsRootWithOrWithoutASeparator) {
  for (const bool separator : {true, false}) {
    SCOPED_TRACE(separator ? "root with a separator" : "root without one");
    TestFolder folder;
    std::string root = folder / "elsewhere";
    if (separator) root += platform::PathSeparator();
    DirectOutput output(root);
    EXPECT_EQ(output.root(), folder / "elsewhere" + platform::PathSeparator());
    const EntryTarget target = TargetOf(0, {1, 0, 4, 4}, "deep/er/file.txt");
    EXPECT_EQ(output.PathOf(target), folder / "elsewhere/deep/er/file.txt");
    output.MakeFolders(target);
    output.Open(target).Append("text", 4);
    output.Commit();
    EXPECT_EQ(ReadFileBytes(folder / "elsewhere/deep/er/file.txt"), "text");
    EXPECT_EQ(folder.ListFiles(), "elsewhere/deep/er/file.txt\n");
  }
}

std::string Native(std::string path) {
  for (char& c : path) {
    if (c == '/') c = platform::PathSeparator();
  }
  return path;
}

TEST(DirectOutput, JoinsRootAndOutputName) {
  const DirectOutput output(Native("/out/"));
  EXPECT_EQ(output.PathOf(TargetOf(0, {}, "music/theme.ogg")), Native("/out/music/theme.ogg"));
  EXPECT_EQ(output.PathOf(TargetOf(0, {}, "music\\theme.ogg")), Native("/out/music/theme.ogg"));
  EXPECT_THROW(TargetOf(0, {}, "../x"), Failure);
}

TEST(DirectOutput, MakesTheFoldersOfTheEntry) {
  TestFolder folder;
  DirectOutput output(folder.path());
  const EntryTarget target = TargetOf(0, {}, "music/ogg/theme.ogg");
  EXPECT_EQ(output.PathOf(target), folder / "music/ogg/theme.ogg");
  output.MakeFolders(target);
  EXPECT_TRUE(platform::FolderExists(folder / "music/ogg"));
  EXPECT_THROW(TargetOf(0, {}, "music/CON"), Failure);
}

// A held entry is kept only when published; withdrawn, its name holds what it held before
// (nothing, or the old file), and no temporary file stays.
TEST(DirectOutput, AHeldEntryIsKeptOnlyWhenPublished) {
  const struct {
    const char* what;
    bool existing, publish;
    std::string expected;  // empty: no file
  } cases[] = {{"new, published", false, true, "new"},
               {"new, withdrawn", false, false, ""},
               {"replacing, published", true, true, "new"},
               {"replacing, withdrawn", true, false, "old"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder folder;
    if (c.existing) WriteFileBytes(folder / "file.txt", "old");
    {
      DirectOutput output(folder.path());
      output.Open(TargetOf(0, {}, "file.txt")).Append("new", 3);
      std::unique_ptr<HeldEntry> held = output.CommitLater();
      if (c.publish) held->Publish();
    }
    EXPECT_EQ(folder.ListFiles(), c.expected.empty() ? "" : "file.txt\n");
    if (!c.expected.empty()) {
      EXPECT_EQ(ReadFileBytes(folder / "file.txt"), c.expected);
    }
  }
}

TEST(DirectOutput, ARestartedFileHoldsOnlyWhatCameAfter) {
  const struct {
    const char* what;
    std::string before, after;
  } cases[] = {{"longer before", "first and longer", "second"},
               {"nothing after", "first", ""},
               {"nothing before", "", "second"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder folder;
    DirectOutput output(folder.path());
    const EntryTarget target = TargetOf(0, {}, "file.txt");
    Sink& file = output.Open(target);
    file.Append(c.before.data(), c.before.size());
    file.Restart();
    file.Append(c.after.data(), c.after.size());
    output.Commit();
    EXPECT_EQ(ReadFileBytes(folder / "file.txt"), c.after);
  }
}

TEST(DirectOutput, ADroppedEntryLeavesTheOldFileAndNoTemporary) {
  TestFolder folder;
  WriteFileBytes(folder / "kept.txt", "old content");
  DirectOutput output(folder.path());
  const EntryTarget target = TargetOf(0, {1, 0, 4, 4}, "kept.txt");
  output.MakeFolders(target);
  output.Open(target).Append("new!", 4);
  output.Drop("Data error");
  EXPECT_EQ(ReadFileBytes(folder / "kept.txt"), "old content");
  EXPECT_EQ(folder.ListFiles(), "kept.txt\n");
}

// Makes a symbolic link, or skips the test where the system cannot (Wine has no links).
#define LINK_OR_SKIP(target, link)                                           \
  do {                                                                       \
    std::error_code made;                                                    \
    std::filesystem::create_symlink(target, link, made);                     \
    if (made) GTEST_SKIP() << "no symbolic links here: " << made.message();  \
  } while (false)


// Writes `name` with "new" through a DirectOutput of root; the failure's text, or "".
std::string WriteNew(const std::string& root, const std::string& name) {
  DirectOutput output(root);
  const EntryTarget target = TargetOf(0, {1, 0, 3, 3}, name);
  try {
    output.MakeFolders(target);
    output.Open(target).Append("new", 3);
    output.Commit();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "";
}

// No folder below the output folder is stepped into through a link that was there before the
// run, at any depth, whether it leads outside, inside or nowhere: the entry fails with the
// link named. A link at the file's own name is replaced by the file, never written through.
TEST(DirectOutput, NeverWritesThroughALinkBelowTheRoot) {
  struct Case {
    const char* what;
    std::vector<std::string> folders;  // made below out/ first
    const char* link;                  // below out/
    const char* target;                // relative to the link's folder
    const char* entry;
    const char* refused_at;  // below out/: the link named in the failure; null: written
  };
  const Case cases[] = {
      {"a folder at depth 1 to a folder outside", {}, "a", "../../outside", "a/file.txt", "a"},
      {"depth 2", {"a"}, "a/b", "../../../outside", "a/b/file.txt", "a/b"},
      {"depth 3, below the link", {"a/b"}, "a/b/c", "../../../../outside", "a/b/c/d/file.txt",
       "a/b/c"},
      {"a folder to a folder inside", {"real"}, "alias", "real", "alias/file.txt", "alias"},
      {"a dangling folder link", {}, "gone", "../../nowhere", "gone/file.txt", "gone"},
      {"the file's name to a file outside", {"a"}, "a/victim.txt", "../../../outside/victim.txt",
       "a/victim.txt", nullptr},
      {"the file's name, dangling", {}, "new.txt", "../../outside/new.txt", "new.txt", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder folder;
    const std::string root = folder / "base/out/";
    std::filesystem::create_directories(root);
    std::filesystem::create_directories(folder / "outside");
    WriteFileBytes(folder / "outside/victim.txt", "victim");
    for (const std::string& made : c.folders) std::filesystem::create_directories(root + made);
    LINK_OR_SKIP(c.target, Native(root + c.link));

    const std::string failure = WriteNew(root, c.entry);
    if (c.refused_at) {
      EXPECT_EQ(failure, CannotCreateFileMessage(Native(root + c.entry),
                                                 "\"" + Native(root + c.refused_at) +
                                                     "\" is a symbolic link"));
    } else {
      EXPECT_EQ(failure, "");
      EXPECT_FALSE(std::filesystem::is_symlink(Native(root + c.entry)));
      EXPECT_EQ(ReadFileBytes(Native(root + c.entry)), "new");
    }
    EXPECT_EQ(ReadFileBytes(folder / "outside/victim.txt"), "victim");
    EXPECT_FALSE(std::filesystem::exists(folder / "outside/file.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder / "outside/d"));
    EXPECT_FALSE(std::filesystem::exists(folder / "outside/new.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder / "base/out/real/file.txt"));
  }
}

// The output folder itself, as the caller names it, may be a link (and so may the folders
// above it).
TEST(DirectOutput, TheRootItselfMayBeALink) {
  TestFolder folder;
  std::filesystem::create_directories(folder / "real");
  LINK_OR_SKIP("real", folder / "linked");
  EXPECT_EQ(WriteNew(folder / "linked", "a/file.txt"), "");
  EXPECT_EQ(ReadFileBytes(folder / "real/a/file.txt"), "new");
  EXPECT_EQ(WriteNew(folder / "linked/b", "file.txt"), "");
  EXPECT_EQ(ReadFileBytes(folder / "real/b/file.txt"), "new");
}

// An entry whose file would be the archive being read (same file, whatever its name there)
// fails and leaves the archive as it was; another file of the archive's name elsewhere does
// not count.
TEST(DirectOutput, NeverReplacesTheArchiveBeingRead) {
  struct Case {
    const char* what;
    const char* archive;  // below the test folder
    const char* link;     // a hard link to it made there, or null
    const char* entry;    // below out/
    bool refused;
  };
  const Case cases[] = {
      {"the entry named like the archive", "out/game.zond", nullptr, "game.zond", true},
      {"in a folder of the entry", "out/sub/game.zond", nullptr, "sub/game.zond", true},
      {"through a hard link", "elsewhere/game.zond", "out/copy.zond", "copy.zond", true},
      {"another file of that name", "elsewhere/game.zond", nullptr, "game.zond", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder folder;
    const std::string archive = folder.Write(c.archive, "archive bytes");
    std::filesystem::create_directories(folder / "out");
    if (c.link) {
      std::error_code made;
      std::filesystem::create_hard_link(archive, folder / c.link, made);
      if (made) GTEST_SKIP() << "no hard links here: " << made.message();
    }
    DirectOutput output(folder / "out", platform::ReadOnlyFiles::kKept, platform::IdentityOf(archive));
    const EntryTarget target = TargetOf(0, {1, 0, 3, 3}, c.entry);
    output.MakeFolders(target);
    output.Open(target).Append("new", 3);
    if (c.refused) {
      EXPECT_EQ(FailureOf([&] { output.Commit(); }),
                CannotCreateFileMessage(folder / ("out/" + std::string(c.entry)),
                                        platform::kIsTheArchiveReason));
      output.Drop("");
      EXPECT_EQ(ReadFileBytes(archive), "archive bytes");
    } else {
      output.Commit();
      EXPECT_EQ(ReadFileBytes(folder / "out/game.zond"), "new");
    }
  }
}

TEST(DirectOutput, AReadOnlyFileIsReplacedOnlyWhenTheOutputSaysSo) {
  const struct {
    platform::ReadOnlyFiles read_only;
    bool replaced;
  } cases[] = {{platform::ReadOnlyFiles::kKept, false}, {platform::ReadOnlyFiles::kReplaced, true}};
  for (const auto& c : cases) {
    TestFolder folder;
    WriteFileBytes(folder / "locked.txt", "old");
    std::filesystem::permissions(folder / "locked.txt", std::filesystem::perms::owner_read);
    DirectOutput output(folder.path(), c.read_only);
    const EntryTarget target = TargetOf(0, {1, 0, 4, 4}, "locked.txt");
    bool failed = false;
    try {
      output.MakeFolders(target);
      output.Open(target).Append("new!", 4);
      output.Commit();
    } catch (const Failure&) {
      failed = true;
    }
    EXPECT_EQ(failed, !c.replaced);
    EXPECT_EQ(ReadFileBytes(folder / "locked.txt"), c.replaced ? "new!" : "old");
    EXPECT_EQ(folder.ListFiles(), "locked.txt\n");
  }
}

}  // namespace
}  // namespace zond
