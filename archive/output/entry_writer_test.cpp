#include "archive/output/entry_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "archive/output/direct_output.h"
#include "archive/output/testing/recording_output.h"
#include "archive/testing/zlib_fixtures.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/testing/test_folder.h"

namespace zond {
namespace {

using testing::CompressibleBytes;
using testing::PathExists;
using testing::FailureOf;
using testing::ReadFileBytes;
using testing::TestFolder;
using testing::WriteFileBytes;
using testing::ZlibCompress;


// An archive source: 100 bytes of filler, then the given data at offset 100.
struct Archive {
  explicit Archive(const std::string& data) : source(std::string(100, '#') + data) {}
  MemorySource source;
};

TEST(WriteEntry, WritesStoredAndCompressedEntries) {
  const std::string big = CompressibleBytes((3 << 20) + 17);  // more than one copy piece
  const std::string text = CompressibleBytes(120000, 5);
  const std::string packed = ZlibCompress(text);
  // Cut inside its trailer: the fast inflater hands on every byte, then declines; zlib keeps
  // the entry, and the file holds its bytes once.
  const std::string packed_big = ZlibCompress(big);
  const std::string cut = packed_big.substr(0, packed_big.size() - 2);
  const struct {
    const char* what;
    std::string data;
    EntryRecord record;
    std::string expected;
  } cases[] = {
      {"compressed, trailer cut after several pieces", cut, {1, 100, uint32_t(big.size()), uint32_t(cut.size())}, big},
      {"compressed, more data than the size", packed, {1, 100, 60000, uint32_t(packed.size())}, text.substr(0, 60000)},
      {"stored", "stored content", {1, 100, 14, 14}, "stored content"},
      {"stored size 0", "", {1, 100, 0, 0}, ""},
      {"stored, larger than a copy piece", big, {1, 100, uint32_t(big.size()), uint32_t(big.size())}, big},
      {"stored zlib data stays as it is", packed, {1, 100, uint32_t(packed.size()), uint32_t(packed.size())}, packed},
      {"compressed", packed, {1, 100, 120000, uint32_t(packed.size())}, text},
      {"compressed size 0: packed bytes not even looked at", "bad", {1, 100, 0, 3}, ""},
  };
  TestFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Archive archive(c.data);
    const std::string path = folder / "out.bin";
    WriteFileBytes(path, "an older, longer file that is replaced by shorter content");
    WriteEntry(archive.source, c.record, path);
    EXPECT_TRUE(ReadFileBytes(path) == c.expected);
    EXPECT_EQ(folder.ListFiles(), "out.bin\n");  // no temporary file is left
  }
}

#ifndef _WIN32
// The bytes the file system holds for a file (what a hole saves).
uint64_t AllocatedBytes(const std::string& path) {
  struct stat info;
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return static_cast<uint64_t>(info.st_blocks) * 512;
}
#endif

// A large entry's blocks of zeros are left as holes on Linux, stored or compressed, also in a
// file that replaces an older one full of other bytes; the bytes read back are the entry's,
// and a small entry's too.
TEST(WriteEntry, LargeEntriesLeaveTheirBlocksOfZerosAsHoles) {
  const std::string head = CompressibleBytes(100000), tail = CompressibleBytes(70001, 3);
  const std::string large = head + std::string(3 << 20, '\0') + tail;
  const std::string packed = ZlibCompress(large);
  const std::string small(DirectOutput::kSparseFrom - 1, '\0');
  const struct {
    const char* what;
    std::string data;
    EntryRecord record;
    std::string expected;
    bool holes;
  } cases[] = {
      {"stored", large, {1, 100, uint32_t(large.size()), uint32_t(large.size())}, large, true},
      {"compressed", packed, {1, 100, uint32_t(large.size()), uint32_t(packed.size())}, large, true},
      {"small, stored", small, {1, 100, uint32_t(small.size()), uint32_t(small.size())}, small, false},
  };
  TestFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Archive archive(c.data);
    const std::string path = folder / "out.bin";
    WriteFileBytes(path, std::string(c.expected.size(), 'o'));
    WriteEntry(archive.source, c.record, path);
    EXPECT_TRUE(ReadFileBytes(path) == c.expected);
#ifndef _WIN32
    if (c.holes) {
      EXPECT_LT(AllocatedBytes(path), c.expected.size() - (2 << 20));
    }
#endif
  }
}

TEST(WriteEntry, AFailedEntryLeavesAnExistingFileAsItWas) {
  const std::string text = CompressibleBytes(200000);
  std::string damaged = ZlibCompress(text);
  damaged.back() ^= 1;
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
  TestFolder folder;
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
    std::remove(path.c_str());
    EXPECT_EQ(FailureOf([&] { WriteEntry(archive.source, c.record, path); }), c.error);
    EXPECT_FALSE(PathExists(path));
    EXPECT_EQ(folder.ListFiles(), "");
  }
}

TEST(WriteEntry, CannotCreateAFileBelowAFile) {
  TestFolder folder;
  WriteFileBytes(folder / "plain.txt", "old");
  MemorySource archive("abc");
  const std::string path = folder / "plain.txt/x.txt";
  const std::string error = FailureOf([&] { WriteEntry(archive, {1, 0, 3, 3}, path); });
  EXPECT_EQ(error.rfind("Cannot create file \"" + path + "\". ", 0), 0u) << error;
}

TEST(UnpackEntry, MakesTheFoldersAndWritesTheFile) {
  TestFolder folder;
  MemorySource archive("xxhello");
  DirectOutput output(folder.path());
  UnpackEntry(archive, 0, {9, 2, 5, 5}, "a/b/hello.txt", output);
  EXPECT_EQ(ReadFileBytes(folder / "a/b/hello.txt"), "hello");
  EXPECT_EQ(FailureOf([&] { UnpackEntry(archive, 1, {9, 2, 5, 5}, "../escape", output); }),
            "Unsafe file name \"../escape\"");
  EXPECT_EQ(folder.ListFiles(), "a/b/hello.txt\n");
}

// The calls an entry makes on its output, in order, and where each failure drops it.
TEST(UnpackEntry, CallsTheOutputInOrderAndDropsAFailedEntry) {
  const std::string text = CompressibleBytes(3000);
  const std::string packed = ZlibCompress(text);
  const struct {
    const char* what;
    std::string data;
    EntryRecord record;
    std::string name;
    std::vector<std::string> events;
  } cases[] = {
      {"stored", "hello", {1, 100, 5, 5}, "a\\b/c.txt",
       {"folders a/b/", "open a/b/c.txt", "commit a/b/c.txt"}},
      {"compressed", packed, {1, 100, 3000, uint32_t(packed.size())}, "top.bin",
       {"folders ", "open top.bin", "commit top.bin"}},
      {"unsafe name: dropped before any folder", "x", {1, 100, 1, 1}, "../up",
       {"drop Unsafe file name \"../up\""}},
      {"stored past the end: its file is opened first", "x", {1, 100, 9, 9}, "s",
       {"folders ", "open s",
        "drop Stream read error (the data ends at byte 109, past the archive's end at byte 101)"}},
      {"compressed past the end: fails before its file", "x", {1, 100, 9, 8}, "c",
       {"folders ", "drop Stream read error (the data ends at byte 108, past the archive's end at byte 101)"}},
      {"bad data", "not zlib", {1, 100, 9, 8}, "d/bad",
       {"folders d/", "open d/bad", "drop Data error (incorrect header check)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Archive archive(c.data);
    testing::RecordingOutput output;
    FailureOf([&] { UnpackEntry(archive.source, 7, c.record, c.name, output); });
    EXPECT_EQ(output.events, c.events);
  }
  Archive archive("hello");
  testing::RecordingOutput output;
  UnpackEntry(archive.source, 7, {1, 100, 5, 5}, "x/y", output);
  EXPECT_EQ(output.files.at("x/y"), "hello");
}

TEST(TargetOf, IsTheOneOutputNameOfAnEntry) {
  const EntryTarget target = TargetOf(4, {1, 2, 300, 3}, "music\\deep/theme.ogg");
  EXPECT_EQ(target.index, 4u);
  EXPECT_EQ(target.name, "music\\deep/theme.ogg");
  const std::string sep(1, platform::PathSeparator());
  EXPECT_EQ(target.output_name.folder_part, "music" + sep + "deep" + sep);
  EXPECT_EQ(target.output_name.file_part, "theme.ogg");
  EXPECT_EQ(target.size, 300u);
  EXPECT_EQ(FailureOf([] { TargetOf(0, {}, "CON"); }), "Unsafe file name \"CON\"");
}

}  // namespace
}  // namespace zond
