/*
 * Writes entries through DirectOutput into temporary folders and checks what is left on disk. A
 * target comes from TargetOf, which splits the name into folder and file part or throws; then
 * MakeFolders, Open and Append lead to Commit, Drop or CommitLater. MakeFolders has to come before
 * Open wherever the folder does not exist yet, as the temporary file is created in the final
 * folder. Listing the folder afterwards shows whether a temporary file stayed behind.
 */
#include "archive/direct_output.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "archive/entry_writer.h"
#include "archive/testing/zlib_fixtures.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/testing/test_folder.h"

namespace zond {
namespace {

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
    // PathOf joins its parts by plain concatenation, so the root must end in a separator: without
    // it the file would land in "elsewheredeep/er".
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

// The path with this system's separator, as TargetOf writes output names; unchanged where that is
// '/'.
std::string Native(std::string path) {
  for (char& c : path) {
    if (c == '/') c = platform::PathSeparator();
  }
  return path;
}

TEST(DirectOutput, JoinsRootAndOutputName) {
  // PathOf only joins strings, so this folder need not exist.
  const DirectOutput output(Native("/out/"));
  EXPECT_EQ(output.PathOf(TargetOf(0, {}, "music/theme.ogg")), Native("/out/music/theme.ogg"));
  EXPECT_EQ(output.PathOf(TargetOf(0, {}, "music\\theme.ogg")), Native("/out/music/theme.ogg"));
  // The name is refused while the target is made, before an output is involved, so no path above
  // the root is ever formed.
  EXPECT_THROW(TargetOf(0, {}, "../x"), Failure);
}

TEST(DirectOutput, MakesTheFoldersOfTheEntry) {
  TestFolder folder;
  DirectOutput output(folder.path());
  const EntryTarget target = TargetOf(0, {}, "music/ogg/theme.ogg");
  EXPECT_EQ(output.PathOf(target), folder / "music/ogg/theme.ogg");
  output.MakeFolders(target);
  EXPECT_TRUE(platform::FolderExists(folder / "music/ogg"));
  // CON is a device name on Windows, refused here as the last component too.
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
      // The open file moves into the held entry; the output no longer owns it.
      std::unique_ptr<HeldEntry> held = output.CommitLater();
      if (c.publish) held->Publish();
    }
    EXPECT_EQ(folder.ListFiles(), c.expected.empty() ? "" : "file.txt\n");
    if (!c.expected.empty()) {
      EXPECT_EQ(ReadFileBytes(folder / "file.txt"), c.expected);
    }
  }
}

// The first case catches a restart that only moves the write position: "second" over "first and
// longer" would leave "secondand longer". The second expects an empty file, not a missing one.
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
    // The output owns the sink, and the reference ends with Commit, Drop or the next Open. Restart
    // keeps the same sink, so it is used on without opening again.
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
  // The message is not used by this output; dropping just discards the open file, before anything
  // has touched the old one.
  output.Drop("Data error");
  EXPECT_EQ(ReadFileBytes(folder / "kept.txt"), "old content");
  EXPECT_EQ(folder.ListFiles(), "kept.txt\n");
}

TEST(DirectOutput, AReadOnlyFileIsReplacedOnlyWhenTheOutputSaysSo) {
  const struct {
    platform::ReadOnlyFiles read_only;
    bool replaced;
  } cases[] = {{platform::ReadOnlyFiles::kKept, false}, {platform::ReadOnlyFiles::kReplaced, true}};
  for (const auto& c : cases) {
    TestFolder folder;
    WriteFileBytes(folder / "locked.txt", "old");
    // By default permissions() replaces the whole set, so this leaves the owner no right to write.
    std::filesystem::permissions(folder / "locked.txt", std::filesystem::perms::owner_read);
    DirectOutput output(folder.path(), c.read_only);
    const EntryTarget target = TargetOf(0, {1, 0, 4, 4}, "locked.txt");
    // The failure may come from any call in the sequence; the test does not fix which one meets
    // the read-only file.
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
