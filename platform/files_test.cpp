/*
 * Checks path resolution, folder creation and removal, positional and whole-file reading, and
 * output writing against the real file system. Tests that need files put them in their own
 * TestFolder, so they don't depend on each other's order. Read tests fill a file from PatternBytes
 * and compare what comes back with the same string in memory. Error tests run the call through
 * FailureOf, which turns a thrown Failure into text whose beginning can be matched.
 */
#include "platform/files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "platform/failure.h"
#include "platform/testing/test_folder.h"

namespace zond::platform {
namespace {

using zond::testing::TestFolder;

// Bytes whose value tells their position, so a read at a wrong offset shows.
std::string PatternBytes(size_t n) {
  // The i / 251 term keeps the pattern from repeating every 256 bytes, as i * 7 alone would: byte
  // 0 is 0, but byte 256 is (1792 + 1) & 0xFF = 1.
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// Runs `work` and returns the message of the Failure it throws ("" when none).
template <typename Work>
std::string FailureOf(Work work) {
  // Only Failure is caught; another exception type escapes and fails the calling test. A Failure
  // with an empty message would look the same as no throw, so callers match on the text.
  try {
    work();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "";
}

TEST(AbsolutePath, ResolvesAgainstTheCurrentFolder) {
  const std::string here = AbsolutePath(".");
  const std::string name = AbsolutePath("some-file.bin");
  EXPECT_TRUE(std::filesystem::path(name).is_absolute()) << name;
  EXPECT_EQ(name, (std::filesystem::current_path() / "some-file.bin").string());
  EXPECT_EQ(AbsolutePath(name), name);
  // The ".." is folded away in the result, so two spellings of one path give equal strings. No
  // folder "a" is created for this.
  EXPECT_EQ(AbsolutePath(std::string("a") + PathSeparator() + ".." + PathSeparator() + "b"),
            AbsolutePath("b"));
  EXPECT_TRUE(FolderExists(here));
}

TEST(ExecutableFolder, IsTheFolderOfThisProgram) {
  const std::string folder = ExecutableFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(IsPathSeparator(folder.back()));
  EXPECT_TRUE(FolderExists(folder));
  bool found = false;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // stem() drops the extension, so the check holds whether or not the program file has one.
    found = found || entry.path().stem() == "platform_test";
  }
  EXPECT_TRUE(found) << folder;
}

TEST(Folders, MakeOneLevelAndReportExisting) {
  TestFolder dir;
  const std::string sub = dir / "sub";
  EXPECT_FALSE(FolderExists(sub));
  EXPECT_TRUE(MakeFolder(sub));
  EXPECT_TRUE(MakeFolder(sub)) << "an existing folder counts as made";
  EXPECT_TRUE(FolderExists(sub));
  // The parent "missing" does not exist, and MakeFolder makes just the last level, so this must
  // fail rather than create both.
  EXPECT_FALSE(MakeFolder((dir / "missing") + PathSeparator() + "deeper"));
  const std::string file = dir.Write("file", "x");
  EXPECT_FALSE(FolderExists(file));
  EXPECT_FALSE(MakeFolder(file));
  EXPECT_TRUE(RemoveFile(file));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(RemoveFile(file)) << "a missing file is gone already";
}

TEST(InputFile, MissingFileFailsWithAbsolutePathAndSystemText) {
  TestFolder dir;
  const std::string missing = dir / "missing.zond";
  const std::string message = FailureOf([&] { InputFile(missing, InputFile::Sharing::kExclusive); });
  const std::string prefix = "Cannot open file \"" + AbsolutePath(missing) + "\". ";
  ASSERT_THAT(message, ::testing::StartsWith(prefix));
  const std::string text = message.substr(prefix.size());
  EXPECT_FALSE(text.empty());
  // Cleaning the text again must change nothing, which shows that the message already carries the
  // cleaned form.
  EXPECT_EQ(text, CleanSystemText(text));
}

TEST(InputFile, FolderCannotBeOpened) {
  TestFolder dir;
  EXPECT_THAT(FailureOf([&] { InputFile(dir.path(), InputFile::Sharing::kReadOnly); }),
              ::testing::StartsWith("Cannot open file \""));
}

TEST(InputFile, ReadAtReadsWhereAskedAndStopsAtTheEnd) {
  TestFolder dir;
  const std::string bytes = PatternBytes(100000);
  const InputFile file(dir.Write("data", bytes), InputFile::Sharing::kExclusive);
  EXPECT_EQ(file.Size(), bytes.size());
  struct Case {
    uint64_t pos;
    size_t n;
    size_t expected;
  } const cases[] = {
      {0, 10, 10},         {99990, 10, 10},    {99995, 10, 5}, {100000, 10, 0},
      {5000000000, 10, 0}, {0, 200000, 100000}, {12345, 0, 0},
  };
  for (const Case& c : cases) {
    std::string buffer(c.n, '\x55');
    ASSERT_EQ(file.ReadAt(c.pos, buffer.data(), c.n), c.expected) << c.pos;
    // substr throws when its start lies past the end, so such positions fall back to 0; expected
    // is 0 there and both sides are empty.
    EXPECT_EQ(buffer.substr(0, c.expected), bytes.substr(c.pos < bytes.size() ? c.pos : 0, c.expected));
  }
}

TEST(InputFile, ReadAtIsSafeOnSeveralThreads) {
  TestFolder dir;
  const std::string bytes = PatternBytes(1 << 20);
  const InputFile file(dir.Write("data", bytes), InputFile::Sharing::kExclusive);
  // One counter per thread, sized before the threads start, so no two threads write the same
  // element and no lock is needed.
  std::vector<int> wrong(8, 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < wrong.size(); ++t) {
    // t is captured by value because the loop changes it while threads run; the rest is captured
    // by reference and outlives them thanks to the joins below.
    threads.emplace_back([&, t] {
      char buffer[997];
      for (size_t i = 0; i < 500; ++i) {
        // The modulus keeps the whole buffer inside the file: pos is at most 1047578, and adding
        // 997 gives 1048575, below the size of 1048576. A short read is therefore always an error.
        const size_t pos = (t * 131071 + i * 4099) % (bytes.size() - sizeof buffer);
        if (file.ReadAt(pos, buffer, sizeof buffer) != sizeof buffer ||
            bytes.compare(pos, sizeof buffer, buffer, sizeof buffer) != 0) {
          ++wrong[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_THAT(wrong, ::testing::Each(0));
}

TEST(InputFile, ReadsAboveFourGibibytes) {
  TestFolder dir;
  const std::string head = PatternBytes(4096);
  const std::string path = dir.Write("sparse", head);
  const uint64_t four_gib = uint64_t{1} << 32;
  std::error_code error;
  // The error_code overload reports a refusal instead of throwing, so a file system that can't
  // hold the file leads to a skip, not a failure.
  std::filesystem::resize_file(path, four_gib + head.size(), error);
  if (error || std::filesystem::file_size(path) != four_gib + head.size()) {
    GTEST_SKIP() << "no sparse file of 4 GiB here: " << error.message();
  }
  const InputFile file(path, InputFile::Sharing::kExclusive);
  EXPECT_EQ(file.Size(), four_gib + head.size());
  // A position cut to 32 bits would read the head's pattern and find more bytes than 3.
  std::string buffer(10, '\x55');
  ASSERT_EQ(file.ReadAt(four_gib, buffer.data(), buffer.size()), buffer.size());
  // Growing the file fills the new part with zeros, while the buffer started as 0x55, so zeros
  // here prove that the read stored them.
  EXPECT_EQ(buffer, std::string(10, '\0'));
  EXPECT_EQ(file.ReadAt(four_gib + head.size() - 3, buffer.data(), buffer.size()), 3u);
  // Going back to a low position after the high ones shows that a read depends on its own pos, not
  // on where the last one ended.
  EXPECT_EQ(file.ReadAt(5, buffer.data(), buffer.size()), buffer.size());
  EXPECT_EQ(buffer, head.substr(5, 10));
}

TEST(ReadWholeFile, ReadsEveryByte) {
  TestFolder dir;
  for (size_t size : {size_t{0}, size_t{1}, size_t{65536}, size_t{300001}}) {
    const std::string bytes = PatternBytes(size);
    EXPECT_EQ(ReadWholeFile(dir.Write("whole", bytes)), bytes) << size;
  }
}

TEST(ReadWholeFile, MissingFileFails) {
  TestFolder dir;
  EXPECT_THAT(FailureOf([&] { ReadWholeFile((dir / "none.list")); }),
              ::testing::StartsWith("Cannot open file \"" + AbsolutePath((dir / "none.list")) + "\". "));
}

}  // namespace
}  // namespace zond::platform

namespace zond::platform {
namespace {

// Paths past MAX_PATH (260) and names outside ASCII work alike on every system: folders are
// made, a file is written, found, read and removed.
TEST(Files, LongPathsAndNonAsciiNamesWorkEverywhere) {
  TestFolder dir;
  // The last part is the file name and those before it are nested folders. In the long case the
  // third folder alone brings the path to 362 characters beyond the base, so folder calls as well
  // as file calls pass the limit. The other case mixes two-byte and three-byte UTF-8 sequences.
  const struct {
    const char* label;
    std::vector<std::string> parts;
  } kCases[] = {
      {"long", {std::string(120, 'a'), std::string(120, 'b'), std::string(120, 'c'), std::string(100, 'f') + ".txt"}},
      {"non-ASCII", {"\xD0\xB4\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5", "caf\xC3\xA9 \xE2\x82\xAC.txt"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    // Parts are appended directly, which relies on path() ending in a separator.
    std::string path = dir.path();
    for (size_t i = 0; i + 1 < c.parts.size(); ++i) {
      path += c.parts[i];
      ASSERT_TRUE(MakeFolder(path)) << path.size();
      ASSERT_TRUE(FolderExists(path));
      path += PathSeparator();
    }
    path += c.parts.back();
    {
      // The inner block destroys the writer after Commit, before the file is read back and
      // removed.
      AtomicOutputFile file(path);
      file.Write("content", 7);
      file.Commit();
    }
    EXPECT_EQ(ReadWholeFile(path), "content");
    EXPECT_FALSE(FolderExists(path));
    EXPECT_EQ(AbsolutePath(path), path);
    EXPECT_TRUE(RemoveFile(path));
    // rfind with start 0 can match only at the beginning, so a result of 0 means the message
    // starts with this prefix.
    EXPECT_EQ(FailureOf([&] { ReadWholeFile(path); }).rfind("Cannot open file \"" + path + "\". ", 0), 0u);
  }
}

#if defined(_WIN32)
// Windows makes names by path: a folder of the output moved away and another put in its place
// while the run holds it is found out before anything is made or removed there, so nothing
// of the run lands in, or is removed from, the folder that now has its path.
TEST(OutputFolder, AFolderReplacedWhileHeldIsNeitherWrittenNorCleanedThroughItsPath) {
  namespace fs = std::filesystem;
  TestFolder dir;
  const auto root = OutputFolder::OpenRoot(dir / "out");
  const auto sub = root->Child("sub");
  // sub stays held across the rename, so it still stands for the folder now called "moved", while
  // its old path leads to the new one made next.
  fs::rename(dir / "out/sub", dir / "out/moved");
  fs::create_directories(dir / "out/sub/empty");
  try {
    AtomicOutputFile file(sub, "f.txt");
    ADD_FAILURE() << "made through the path";
  } catch (const Failure& failure) {
    // The reason is searched for anywhere in the message, so the text around it may vary.
    EXPECT_NE(std::string(failure.what()).find(kFolderReplacedReason), std::string::npos) << failure.what();
  }
  EXPECT_THROW(sub->Child("deeper"), Failure);
  // The new "empty" folder really is empty, so a removal going by path would succeed; its survival
  // below shows that the replacement was noticed. Unlike Child, this call is expected to return
  // without throwing.
  sub->RemoveIfEmpty("empty");
  EXPECT_TRUE(fs::exists(dir / "out/sub/empty"));
  EXPECT_FALSE(fs::exists(dir / "out/sub/f.txt"));
  EXPECT_FALSE(fs::exists(dir / "out/sub/deeper"));
}
#endif

}  // namespace
}  // namespace zond::platform
