/*
 * Tests that an output file appears under its final name whole or not at all, using real files in
 * a new folder for each test. After a commit, an abandoned write or a failure, the tests compare
 * the bytes under the name and the full set of names in the folder, where a leftover temporary
 * would show. Failures are compared by message, which must name the final path. The rest covers
 * how paths are classified and how input files are shared, with the path separator telling Windows
 * from POSIX.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "platform/failure.h"
#include "platform/files.h"
#include "platform/testing/test_folder.h"

namespace zond::platform {
namespace {

using zond::testing::ReadFileBytes;
using zond::testing::TestFolder;
namespace fs = std::filesystem;

// A set makes the comparison independent of the order in which the system lists the folder.
std::set<std::string> Names(const TestFolder& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
  return names;
}

// Runs the whole sequence, so the message may come from creating, writing or committing; an empty
// result means all three succeeded. Exceptions other than Failure pass through and fail the test.
std::string CreateFailure(const std::string& path) {
  try {
    AtomicOutputFile file(path);
    file.Write("new", 3);
    file.Commit();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "";
}

TEST(AtomicOutputFile, CommitMakesOrReplacesTheFile) {
  TestFolder dir;
  const std::string path = dir / "out.bin";
  // Each round replaces the file of the round before; the last one commits an empty file over
  // "second".
  for (const std::string& bytes : {std::string("first content"), std::string("second"), std::string()}) {
    AtomicOutputFile file(path);
    file.Write(bytes.data(), bytes.size() / 2);
    // The second size is what the first left over, so an odd length loses nothing: 13 bytes go as
    // 6 and 7.
    file.Write(bytes.data() + bytes.size() / 2, bytes.size() - bytes.size() / 2);
    file.Commit();
    EXPECT_EQ(ReadFileBytes(path), bytes);
    // `file` is still alive here, so the temporary must be gone after Commit itself, not only
    // after the destructor.
    EXPECT_EQ(Names(dir), std::set<std::string>{"out.bin"}) << "no temporary file is left";
  }
}

TEST(AtomicOutputFile, UncommittedLeavesTheOldFileAndNoTemporary) {
  TestFolder dir;
  const std::string path = dir.Write("keep.bin", "old bytes");
  {
    // The inner scope ends without Commit, and the destructor has to remove the temporary.
    AtomicOutputFile file(path);
    file.Write("partial", 7);
    EXPECT_EQ(ReadFileBytes(path), "old bytes") << "the final name is untouched until Commit";
  }
  EXPECT_EQ(ReadFileBytes(path), "old bytes");
  EXPECT_EQ(Names(dir), std::set<std::string>{"keep.bin"});
  {
    // Even a file that was never written to must leave nothing behind.
    AtomicOutputFile fresh((dir / "never.bin"));
  }
  EXPECT_EQ(Names(dir), std::set<std::string>{"keep.bin"});
}

TEST(AtomicOutputFile, ReadOnlyFileIsNotReplaced) {
  TestFolder dir;
  const std::string path = dir.Write("locked.bin", "precious");
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string prefix = "Cannot create file \"" + AbsolutePath(path) + "\". ";
  // A POSIX rename looks at the folder's permissions, not at those of the file it replaces, so the
  // refusal cannot be left to the rename.
  const std::string message = CreateFailure(path);
  ASSERT_THAT(message, ::testing::StartsWith(prefix));
  // The rest of the message is the system's own text for refused access, looked up by the error
  // code of the platform.
  EXPECT_EQ(message.substr(prefix.size()), SystemErrorText(PathSeparator() == '\\' ? 5 : EACCES));
  EXPECT_EQ(ReadFileBytes(path), "precious");
  EXPECT_EQ(Names(dir), std::set<std::string>{"locked.bin"});
}

// Replaced on request: the name goes to the new file, which is writable as any new file is,
// and the folder holds nothing else.
TEST(AtomicOutputFile, ReadOnlyFileIsReplacedWhenAsked) {
  TestFolder dir;
  const std::string path = dir.Write("locked.bin", "precious");
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  AtomicOutputFile file(path, ReadOnlyFiles::kReplaced);
  file.Write("new", 3);
  file.Commit();
  EXPECT_EQ(ReadFileBytes(path), "new");
  // KindOfPath tells read-only files apart, so kFile shows that the old file's permissions were
  // not carried over.
  EXPECT_EQ(KindOfPath(path), PathKind::kFile);
  EXPECT_EQ(Names(dir), std::set<std::string>{"locked.bin"});
}

TEST(KindOfPath, NothingFileReadOnlyFileFolder) {
  TestFolder dir;
  const std::string locked = dir.Write("locked", "x");
  fs::permissions(locked, fs::perms::owner_read);
  fs::create_directory(dir / "folder");
  // Building the table also creates the plain file. A path below a missing folder counts as
  // nothing rather than as an error.
  const struct {
    std::string path;
    PathKind kind;
  } cases[] = {
      {dir / "missing", PathKind::kNothing},
      {dir / "missing/below", PathKind::kNothing},
      {dir.Write("plain", "x"), PathKind::kFile},
      {locked, PathKind::kReadOnlyFile},
      {dir / "folder", PathKind::kFolder},
  };
  for (const auto& c : cases) EXPECT_EQ(KindOfPath(c.path), c.kind) << c.path;
}

TEST(AtomicOutputFile, FailuresNameTheFinalPath) {
  TestFolder dir;
  fs::create_directory((dir / "folder"));
  const std::string cases[] = {
      (dir / "folder"),                                    // a folder of that name
      (dir / "missing") + PathSeparator() + "file.bin",   // no such folder
      (dir / std::string(300, 'x')),                        // a name too long for any system
  };
  for (const std::string& path : cases) {
    // Only the start is compared, because the reason that follows differs between the cases and
    // between systems.
    EXPECT_THAT(CreateFailure(path), ::testing::StartsWith("Cannot create file \"" + AbsolutePath(path) + "\". "))
        << path;
  }
  EXPECT_TRUE(fs::is_directory((dir / "folder")));
  // Neither the existing folder nor the failed attempts may have changed what the parent holds.
  EXPECT_EQ(Names(dir), std::set<std::string>{"folder"});
}

TEST(AtomicOutputFile, ManyThreadsWriteTheSameFolder) {
  TestFolder dir;
  constexpr int kThreads = 8, kFiles = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is captured by value because the loop changes it while the threads run; `dir` can be a
    // reference since the threads are joined before it goes.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kFiles; ++i) {
        const std::string name = std::to_string(t) + "-" + std::to_string(i);
        AtomicOutputFile file((dir / name));
        file.Write(name.data(), name.size());
        // An abandoned file is removed at the end of its round, while other threads are creating
        // theirs in the same folder.
        if (i % 2 == 0) file.Commit();  // the odd ones are abandoned
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::set<std::string> names = Names(dir);
  // 8 threads with 40 files each make 320, half of them committed: 160. A leftover temporary would
  // raise the count.
  EXPECT_EQ(names.size(), size_t{kThreads * kFiles / 2});
  // Each file holds its own name, so bytes that ended up in another thread's file would show.
  for (const std::string& name : names) EXPECT_EQ(ReadFileBytes((dir / name)), name);
}

TEST(InputFile, ReadOnlySharingLetsOthersRead) {
  TestFolder dir;
  const std::string path = dir.Write("shared", "abc");
  const InputFile first(path, InputFile::Sharing::kReadOnly);
  // `first` is still open at this point, which is what puts the sharing to the test.
  const InputFile second(path, InputFile::Sharing::kReadOnly);
  EXPECT_EQ(second.Size(), 3u);
}

TEST(InputFile, ExclusiveSharingKeepsOthersOutOnWindows) {
  if (PathSeparator() != '\\') GTEST_SKIP() << "POSIX has no sharing modes";
  TestFolder dir;
  const std::string path = dir.Write("archive", "abc");
  // The handle needs a name to stay open until the end of the test; a temporary would close before
  // the second open.
  const InputFile first(path, InputFile::Sharing::kExclusive);
  EXPECT_THROW(InputFile(path, InputFile::Sharing::kReadOnly), Failure);
}

}  // namespace
}  // namespace zond::platform
