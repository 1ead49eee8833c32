/*
 * Checks that an entry reaches the disk complete or not at all. In-memory archives feed the entry
 * functions inside a temporary folder, and the folder listing is compared along with the file
 * bytes, so a leftover temporary file shows up too. For the writer thread, Feed plays the producer
 * over a table of entries while a callback gathers the outcomes, which are read only after the
 * writer is destroyed.
 */
#include "archive/entry_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "archive/testing/zlib_fixtures.h"
#include "platform/failure.h"

namespace zond {
namespace {

using testing::CompressibleBytes;
using testing::PathExists;
using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;
using testing::ZlibCompress;

// An empty result means that nothing was thrown. An exception of a type other than Failure is not
// caught here and fails the test by itself.
std::string FailureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Failure& e) {
    return e.what();
  }
  return "";
}

// An archive source: 100 bytes of filler, then the given data at offset 100.
struct Archive {
  // The filler makes offsets matter: a reader that ignored record.offset would return '#' bytes
  // instead of the data.
  explicit Archive(const std::string& data) : source(std::string(100, '#') + data) {}
  MemorySource source;
};

TEST(WriteEntry, WritesStoredAndCompressedEntries) {
  const std::string big = CompressibleBytes((3 << 20) + 17);  // more than one copy piece
  const std::string text = CompressibleBytes(120000, 5);
  const std::string packed = ZlibCompress(text);
  // Record fields run hash, offset, size, zsize. Equal sizes select the plain copy, which is why
  // zlib data with equal sizes must come out still packed, while the same bytes with size 120000
  // are inflated.
  const struct {
    const char* what;
    std::string data;
    EntryRecord record;
    std::string expected;
  } cases[] = {
      {"stored", "stored content", {1, 100, 14, 14}, "stored content"},
      {"stored size 0", "", {1, 100, 0, 0}, ""},
      {"stored, larger than a copy piece", big, {1, 100, uint32_t(big.size()), uint32_t(big.size())}, big},
      {"stored zlib data stays as it is", packed, {1, 100, uint32_t(packed.size()), uint32_t(packed.size())}, packed},
      {"compressed", packed, {1, 100, 120000, uint32_t(packed.size())}, text},
      {"compressed size 0: packed bytes not even looked at", "bad", {1, 100, 0, 3}, ""},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Archive archive(c.data);
    const std::string path = folder / "out.bin";
    // The old content is longer than some of the new, so overwriting in place without truncating
    // would leave a tail and fail the comparison.
    WriteFileBytes(path, "an older, longer file that is replaced by shorter content");
    WriteEntry(archive.source, c.record, path);
    EXPECT_TRUE(ReadFileBytes(path) == c.expected);
    EXPECT_EQ(folder.ListFiles(), "out.bin\n");  // no temporary file is left
  }
}

TEST(WriteEntry, AFailedEntryLeavesAnExistingFileAsItWas) {
  const std::string text = CompressibleBytes(200000);
  std::string damaged = ZlibCompress(text);
  // Flipping one bit of the last byte spoils only the checksum at the end of the zlib stream. The
  // content itself still inflates, so the error arises after output has been produced.
  damaged.back() ^= 1;
  // The ends are exact where possible: "short" occupies bytes 100 to 104, so a size of 6 ends at
  // 106 in an archive of 105 bytes. In the same way damaged.size() + 1 asks for a single byte too
  // many.
  const struct {
    const char* what;
    std::string data;
    EntryRecord record;
    std::string error;
  } cases[] = {
      {"stored data past the end", "short", {1, 100, 6, 6}, "Stream read error"},
      {"stored offset past the end", "", {1, 0xFFFFFFF0, 1, 1}, "Stream read error"},
      {"compressed data past the end", damaged, {1, 100, 200000, uint32_t(damaged.size() + 1)},
       "Stream read error"},
      {"compressed, bad trailer", damaged, {1, 100, 200000, uint32_t(damaged.size())}, "Data error"},
      {"compressed, inflates short", ZlibCompress(text), {1, 100, 200001, 3000}, "Data error"},
      {"compressed, not zlib", "garbage!", {1, 100, 10, 8}, "Data error"},
      {"compressed zsize 0", "", {1, 100, 5, 0}, "Data error"},
  };
  TempFolder folder;
  const std::string path = folder / "kept.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Archive archive(c.data);
    WriteFileBytes(path, "old content");
    EXPECT_EQ(FailureOf([&] { WriteEntry(archive.source, c.record, path); }), c.error);
    EXPECT_EQ(ReadFileBytes(path), "old content");
    EXPECT_EQ(folder.ListFiles(), "kept.txt\n");
    // With no file before, none is made.
    ASSERT_TRUE(testing::PathExists(path));
    // The second run starts without a file, which shows that a failure does not create one either.
    std::remove(path.c_str());
    EXPECT_EQ(FailureOf([&] { WriteEntry(archive.source, c.record, path); }), c.error);
    EXPECT_FALSE(PathExists(path));
    EXPECT_EQ(folder.ListFiles(), "");
  }
}

TEST(CopyStoredEntry, CannotCreateAFileInAMissingFolder) {
  TempFolder folder;
  MemorySource archive("abc");
  const std::string path = folder / "missing/x.txt";
  const std::string error = FailureOf([&] { CopyStoredEntry(path, archive, 0, 3); });
  // rfind with position 0 is a prefix test. The text after the prefix is the reason for the
  // failure, which is left open and printed if the check fails.
  EXPECT_EQ(error.rfind("Cannot create file \"" + path + "\". ", 0), 0u) << error;
}

// One entry fed to a writer thread as the parallel unpacker feeds it: folders, file, data in
// pieces of `chunk` bytes, then Commit, or Fail with `failure` after the data.
struct FedEntry {
  const char* what;
  uint32_t group;
  std::string name;
  std::string data;
  std::string failure;  // empty: committed
};

using Outcomes = std::vector<std::pair<uint32_t, std::string>>;

// Follows the call order of a producer: Begin, MakeFolders, Open, the writes, then one ending.
// Empty data skips the loop, so such an entry is opened and committed without a Write.
void Feed(FileWriterThread& writer, const TempFolder& folder, uint32_t tag, const FedEntry& e) {
  writer.Begin(tag, e.group);
  writer.MakeFolders(folder.path() + "sub");
  try {
    const std::unique_ptr<OutputFile> file = writer.Open(folder / e.name);
    for (size_t at = 0; at < e.data.size(); at += 50000)
      file->Write(e.data.data() + at, std::min<size_t>(50000, e.data.size() - at));
    if (e.failure.empty()) {
      file->Commit();
      return;
    }
    // Throwing leaves the try block, so the uncommitted OutputFile is destroyed before the handler
    // calls Fail. Failures thrown by Open or Write take the same way.
    throw Failure(e.failure);
  } catch (const Failure& failure) {
    writer.Fail(failure.what());
  }
}

TEST(FileWriterThread, WritesInOrderAndReportsEachOutcomeOnce) {
  const std::string big = CompressibleBytes(5 * FileWriterThread::kPieceSize + 3);  // all pieces
  // An entry's index is its tag, and the second field is its group. Entries 1 and 2 share group 1,
  // so the failure of the first decides the fate of the second.
  const FedEntry entries[] = {
      {"more than every piece at once", 0, "sub/big.bin", big, ""},
      {"its file cannot be made: the writer's failure comes first", 1, "folder", "abc",
       "Data error"},
      {"after a failure in its group: dropped", 1, "sub/dropped.txt", "x", ""},
      {"failed by the producer: no file, the old one kept", 2, "sub/old.txt", big, "Data error"},
      {"skipped when the writer reaches it", 3, "sub/skipped.txt", "x", ""},
      {"empty", 4, "sub/empty.txt", "", ""},
  };
  for (const bool threaded : {true, false}) {
    SCOPED_TRACE(threaded ? "on its own thread" : "on the producer's thread");
    TempFolder folder;
    std::filesystem::create_directory(folder / "sub");
    // A folder already has the name that entry 1 wants for its file, so that file cannot be made.
    std::filesystem::create_directory(folder / "folder");
    WriteFileBytes(folder / "sub/old.txt", "old content");
    Outcomes outcomes;
    {
      FileWriterThread writer(
          [&outcomes](uint32_t tag, const std::string* failure) {
            outcomes.emplace_back(tag, failure ? *failure : "");
          },
          [](uint32_t tag) { return tag == 4; }, threaded);
      for (uint32_t tag = 0; tag < std::size(entries); ++tag) Feed(writer, folder, tag, entries[tag]);
    }
    // Six entries give four outcomes: tag 2 is dropped with its group and tag 4 is skipped by the
    // callback, and neither is reported.
    ASSERT_EQ(outcomes.size(), 4u);
    EXPECT_EQ(outcomes[0], (std::pair<uint32_t, std::string>(0, "")));
    EXPECT_EQ(outcomes[1].first, 1u);
    // Entry 1 also fails with "Data error" on the producer's side, but the earlier failure to
    // create the file is the one to be reported.
    EXPECT_EQ(outcomes[1].second.rfind("Cannot create file \"" + folder / "folder" + "\". ", 0), 0u)
        << outcomes[1].second;
    EXPECT_EQ(outcomes[2], (std::pair<uint32_t, std::string>(3, "Data error")));
    EXPECT_EQ(outcomes[3], (std::pair<uint32_t, std::string>(5, "")));
    EXPECT_TRUE(ReadFileBytes(folder / "sub/big.bin") == big);
    EXPECT_EQ(ReadFileBytes(folder / "sub/old.txt"), "old content");
    EXPECT_EQ(folder.ListFiles(), "sub/big.bin\nsub/empty.txt\nsub/old.txt\n");
  }
}

TEST(UnpackEntry, MakesTheFoldersAndWritesTheFile) {
  TempFolder folder;
  MemorySource archive("xxhello");
  // Offset 2 steps over "xx", and 2 + 5 = 7 is exactly the length of the archive.
  EXPECT_EQ(UnpackEntry(archive, {9, 2, 5, 5}, "a/b/hello.txt", folder.path()),
            folder / "a/b/hello.txt");
  EXPECT_EQ(ReadFileBytes(folder / "a/b/hello.txt"), "hello");
  EXPECT_EQ(FailureOf([&] { UnpackEntry(archive, {9, 2, 5, 5}, "../escape", folder.path()); }),
            "Unsafe file name \"../escape\"");
  // The refused name has added nothing to the folder.
  EXPECT_EQ(folder.ListFiles(), "a/b/hello.txt\n");
}

}  // namespace
}  // namespace zond
