/*
 * Packs files made in temporary folders and reads the archives back with the reader's own
 * functions, so writer and reader have to agree on the format. Put and kFiles supply real files,
 * while FakeInputs supplies bare entries for the count and hash refusals. Tests of a failing pack
 * also look at the output folder afterwards, since neither a new archive nor a scratch file may
 * remain there. The rest pins down the plan's list of problems, the hash taken from a name and the
 * progress reports.
 */
#include "archive/pack/archive_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "archive/format/record_table.h"
#include "archive/inflate/GZipFuncs.h"
#include "archive/testing/zlib_fixtures.h"
#include "namebase/hash_name.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/testing/test_folder.h"

namespace zond {
namespace {

using testing::TestFolder;

// Makes the parent folders first, so a name such as "music/deep/empty.dat" works in a fresh
// folder; folders that already exist are no error.
void Put(const TestFolder& folder, const std::string& name, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(folder / name).parent_path());
  testing::WriteFileBytes(folder / name, bytes);
}

// The content of one entry as the reader sees it: copied when stored, inflated otherwise.
std::string EntryContent(const ByteSource& archive, const EntryRecord& r) {
  MemorySink sink;
  ReadStream packed(archive, r.offset, r.zsize);
  if (IsStored(r)) {
    // The string gets its full length before Read, which fills the memory it is given and does not
    // grow the string.
    std::string bytes(r.size, '\0');
    packed.Read(bytes.data(), bytes.size());
    return bytes;
  }
  InflateEntry(packed, static_cast<int32_t>(r.zsize), r.size, sink);
  return sink.bytes();
}

// One file for each way an entry can go: text that shrinks, bytes that do not, no bytes at all, a
// single byte, and a name that carries its own hash. Only readme.txt ends up compressed, and the
// counts expected below rest on that, so a new compressible file here changes them.
const std::map<std::string, std::string> kFiles = {
    {"readme.txt", testing::CompressibleBytes(5000)},
    {"music/theme.ogg", testing::IncompressibleBytes(3000)},
    {"music/deep/empty.dat", ""},
    {"one.bin", "x"},
    {"__Unknown/0000BEEF", "no name"},
};

// Runs six packs, two byte orders times three levels, each into its own output folder.
TEST(WriteArchive, ReadsBackInBothByteOrdersAtEveryLevel) {
  TestFolder source;
  for (const auto& [name, bytes] : kFiles) Put(source, name, bytes);
  for (bool big_endian : {false, true}) {
    for (int level : {0, 1, 9}) {
      TestFolder out;
      const PackResult result =
          WriteArchive(CollectPackInputs(source.path()), out / "a.zond", {big_endian, level});
      FileSource archive(out / "a.zond");
      const RecordTable table = ReadRecordTable(archive);
      ASSERT_TRUE(table.accepted);
      EXPECT_EQ(table.big_endian, big_endian);
      ASSERT_EQ(table.records.size(), kFiles.size());
      EXPECT_EQ(result.archive_size, archive.Size());
      std::map<std::string, std::string> read_back;
      for (size_t i = 0; i < table.records.size(); ++i) {
        const EntryRecord& r = table.records[i];
        if (i > 0) {
          // Strictly less, so a hash that occurs twice in the table fails here as well.
          EXPECT_LT(table.records[i - 1].hash, r.hash) << "records in ascending hash order";
          EXPECT_EQ(table.records[i - 1].offset + table.records[i - 1].zsize, r.offset)
              << "data in table order, back to back";
        }
        if (!IsStored(r)) {
          EXPECT_LT(r.zsize, r.size) << "compressed only when smaller";
        }
        // A record is matched to its file by hash, so each fixture name is hashed again to find
        // its owner. A record that matches no file adds nothing to read_back, and the comparison
        // with kFiles then shows the missing entry.
        for (const auto& [file, bytes] : kFiles) {
          if (MakePackInput(file, "").hash == r.hash) read_back[file] = EntryContent(archive, r);
        }
      }
      EXPECT_EQ(read_back, kFiles) << "big_endian " << big_endian << " level " << level;
      // Level 0 makes deflate wrap the bytes without shrinking them, so even readme.txt is larger
      // as a stream and gets stored.
      EXPECT_EQ(result.compressed, level == 0 ? 0u : 1u);  // only the compressible text
      EXPECT_EQ(result.names.size(), kFiles.size() - 1);  // the __Unknown file has no name
    }
  }
}

// Inputs f0, f1, ... whose hash is their index, so they are already unique and in table order. The
// path does not exist: a test that needs the files opened must replace it, as LimitsThatStillPack
// does.
std::vector<PackInput> FakeInputs(size_t n) {
  std::vector<PackInput> inputs;
  for (size_t i = 0; i < n; ++i)
    inputs.push_back({"f" + std::to_string(i), static_cast<uint32_t>(i), true, "/nonexistent"});
  return inputs;
}

struct RefusalCase {
  const char* what;
  std::vector<PackInput> inputs;
  bool big_endian;
  const char* message_start;
};

// Refusals come before any file is read: the fake paths would fail otherwise.
TEST(WriteArchive, RefusesWhatTheReaderWouldMisread) {
  std::vector<PackInput> same_hash = FakeInputs(3);
  // The hashes are now 0, 1, 1, so f1 and f2 collide while f0 stays apart.
  same_hash[2].hash = 1;
  const RefusalCase cases[] = {
      {"65536 little-endian", FakeInputs(65536), false, "Too many files for a little-endian archive: 65536"},
      {"65536 big-endian", FakeInputs(65536), true, "A big-endian archive cannot hold 65536 files"},
      {"empty big-endian", {}, true, "A big-endian archive cannot hold 0 files"},
      {"one hash twice", same_hash, false, "Two files have the same hash 00000001: \"f1\" and \"f2\""},
  };
  for (const RefusalCase& c : cases) {
    TestFolder out;
    try {
      WriteArchive(c.inputs, out / "a.zond", {c.big_endian, 9});
      // Reached only when nothing was thrown. ADD_FAILURE records the miss and lets the remaining
      // cases run.
      ADD_FAILURE() << c.what << ": not refused";
    } catch (const Failure& f) {
      // rfind with position 0 matches only at the start, so this is a prefix test and the message
      // may go on after it.
      EXPECT_EQ(std::string(f.what()).rfind(c.message_start, 0), 0u) << c.what << ": " << f.what();
    }
    EXPECT_FALSE(testing::PathExists(out / "a.zond")) << c.what;
  }
}

TEST(WriteArchive, LimitsThatStillPack) {
  TestFolder out;
  // This archive has to be written first, because its file is the input of every entry in the next
  // pack.
  EXPECT_EQ(WriteArchive({}, out / "empty.zond", {false, 9}).count, 0u);
  std::vector<PackInput> big = FakeInputs(65535);
  // All 65535 entries share one file on disk, which spares the test from creating that many. Their
  // names and hashes still differ, so the plan finds no collision.
  for (PackInput& input : big) input.path = out / "empty.zond";  // any readable empty file
  EXPECT_EQ(WriteArchive(big, out / "max.zond", {false, 9}).count, 65535u);
}

TEST(WriteArchive, RefusesAFileOf4GiB) {
  TestFolder source;
  testing::WriteFileBytes(source / "huge.bin", "");
  // The size is 4294967296, one more than 32 bits can hold. The uint64_t matters: shifting a plain
  // 32-bit int by 32 is undefined.
  std::filesystem::resize_file(source / "huge.bin", uint64_t{1} << 32);  // sparse
  TestFolder out;
  EXPECT_THROW(
      {
        try {
          WriteArchive(CollectPackInputs(source.path()), out / "a.zond", {false, 9});
        } catch (const Failure& f) {
          EXPECT_STREQ(f.what(), "File \"huge.bin\" is 4 GiB or larger; a ZOND entry holds less");
          // Thrown again so that EXPECT_THROW still sees the Failure after its text has been
          // checked.
          throw;
        }
      },
      Failure);
  EXPECT_EQ(out.ListFiles(), "") << "no archive and no scratch file left";
}

TEST(WriteArchive, ReplacesAnExistingArchiveOnlyWhenComplete) {
  TestFolder source, out;
  Put(source, "a.txt", "new");
  testing::WriteFileBytes(out / "a.zond", "old archive");
  std::vector<PackInput> inputs = CollectPackInputs(source.path());
  // Added by hand, since a folder walk lists only files that exist. a.txt can be packed, so the
  // failure comes from this entry alone.
  inputs.push_back(MakePackInput("missing.txt", source / "missing.txt"));
  EXPECT_THROW(WriteArchive(inputs, out / "a.zond", {false, 9}), Failure);
  EXPECT_EQ(testing::ReadFileBytes(out / "a.zond"), "old archive");
  // The exact listing also proves that no temporary file stays beside the old archive.
  EXPECT_EQ(out.ListFiles(), "a.zond\n");
}

TEST(WriteArchive, TheArchiveDoesNotDependOnTheWorkers) {
  TestFolder source, out;
  // Odd numbers give compressible files and even ones incompressible, with a size and seed that
  // change with i. Jobs thus differ in length, which gives eight workers a chance to finish out of
  // order.
  for (int i = 0; i < 60; ++i) {
    Put(source, "d" + std::to_string(i % 4) + "/f" + std::to_string(i),
        i % 2 ? testing::CompressibleBytes(3000 + i, i) : testing::IncompressibleBytes(2000 + i, i));
  }
  // The last value in the braces is the number of workers; byte order and level stay equal, so any
  // difference between the two archives comes from the threads.
  WriteArchive(CollectPackInputs(source.path()), out / "one.zond", {false, 6, 1});
  WriteArchive(CollectPackInputs(source.path()), out / "eight.zond", {false, 6, 8});
  EXPECT_EQ(testing::ReadFileBytes(out / "one.zond"), testing::ReadFileBytes(out / "eight.zond"));
}

TEST(WriteArchive, AFailureNamesTheLowestFailingEntry) {
  TestFolder source, out;
  std::vector<PackInput> inputs;
  for (uint32_t i = 0; i < 40; ++i) {
    const std::string name = "f" + std::to_string(i);
    if (i != 7 && i != 30) Put(source, name, "data");
    // The hash is the index, so table order is f0, f1, ... and f7 comes before f30, the other
    // missing file. The message has to name f7 with one worker and with eight.
    inputs.push_back({name, i, true, source / name});
  }
  for (unsigned workers : {1u, 8u}) {
    try {
      WriteArchive(inputs, out / "a.zond", {false, 9, workers});
      ADD_FAILURE() << "a missing file was packed";
    } catch (const Failure& f) {
      EXPECT_EQ(std::string(f.what()).rfind("Cannot open file \"" + platform::AbsolutePath(source / "f7") + "\"", 0), 0u)
          << f.what();
    }
  }
  EXPECT_EQ(out.ListFiles(), "") << "no archive and no scratch files left";
}

// The plan lists every problem at once, in order: each two names with one hash, the archive's
// place, each file that cannot be opened (table order); nothing is written.
TEST(PlanArchive, ListsEveryProblemBeforeAnythingIsWritten) {
  TestFolder source, out;
  std::vector<PackInput> inputs;
  for (uint32_t i = 0; i < 6; ++i) {
    const std::string name = "f" + std::to_string(i);
    if (i != 1 && i != 4) Put(source, name, "data");
    // The hashes come out as 0, 1, 2, 3, 2, 2. f4 is both a duplicate and missing, so it must
    // appear in two problems.
    inputs.push_back({name, i < 4 ? i : 2, true, source / name});  // f4 and f5 share f2's hash
  }
  const std::string archive = out / "missing/a.zond";
  const PackPlan plan = PlanArchive(inputs, archive, {false, 9});
  // Builds the expected text from the same helpers and system error text as the program, so the
  // test holds on platforms that word the error differently.
  const auto cannot_open = [&](const char* name) {
    return CannotOpenFileMessage(platform::AbsolutePath(source / name), platform::SystemErrorText(ENOENT));
  };
  const std::vector<std::string> expected = {
      "Two files have the same hash 00000002: \"f2\" and \"f4\"",
      "Two files have the same hash 00000002: \"f2\" and \"f5\"",
      // A file made in a missing folder fails so (Windows: "path not found").
      CannotCreateFileMessage(platform::AbsolutePath(archive),
                              platform::SystemErrorText(platform::PathSeparator() == '\\' ? 3 : ENOENT)),
      cannot_open("f1"),
      cannot_open("f4"),
  };
  EXPECT_EQ(plan.problems, expected);
  // Six inputs less the missing f1 and f4. A shared hash does not take an entry out of the plan:
  // f5 is still counted.
  EXPECT_EQ(plan.entries.size(), 4u);  // the files that opened, in table order
  EXPECT_EQ(out.ListFiles(), "");
}

TEST(WriteArchive, AnArchiveInsideTheFolderIsNotPackedIntoItself) {
  TestFolder source;
  Put(source, "a.txt", "a");
  testing::WriteFileBytes(source / "self.zond", "an older archive");
  const PackResult result = WriteArchive(CollectPackInputs(source.path()), source / "self.zond", {false, 9});
  // self.zond exists before the folder is walked, and CollectPackInputs is not told where the
  // archive goes, so it is WriteArchive that has to leave the file out.
  EXPECT_EQ(result.names, std::vector<std::string>{"a.txt"});
  EXPECT_EQ(source.ListFiles(), "a.txt\nself.zond\n");
}

TEST(MakePackInput, UnknownNamesCarryTheirHash) {
  EXPECT_EQ(MakePackInput("__Unknown/DEADBEEF", "p").hash, 0xDEADBEEFu);
  EXPECT_FALSE(MakePackInput("__Unknown/DEADBEEF", "p").named);
  // Seven digits are not enough, and below the prefix has to open the name; otherwise the whole
  // name is hashed like any other.
  EXPECT_EQ(MakePackInput("__Unknown/DEADBEE", "p").hash, HashName("__Unknown/DEADBEE"));
  EXPECT_EQ(MakePackInput("sub/__Unknown/DEADBEEF", "p").hash, HashName("sub/__Unknown/DEADBEEF"));
  // With the extension that unpack --guess-ext gives: still the entry's own hash.
  const struct {
    const char* name;
    bool unknown;
  } guessed[] = {{"__Unknown/DEADBEEF.dds", true}, {"__Unknown/DEADBEEF.luac", true},
                 {"__Unknown/DEADBEEF.tar.gz", true}, {"__Unknown/DEADBEEF.", false},
                 {"__Unknown/DEADBEEFdds", false}, {"__Unknown/DEADBEEF.d/x", false},
                 {"__Unknown/DEADBEEX.dds", false}};
  // A suffix counts only when a dot follows the eighth digit directly, at least one character
  // follows the dot, and no '/' comes after it. More dots are allowed, as in ".tar.gz".
  for (const auto& g : guessed) {
    const PackInput input = MakePackInput(g.name, "p");
    EXPECT_EQ(input.named, !g.unknown) << g.name;
    EXPECT_EQ(input.hash, g.unknown ? 0xDEADBEEFu : HashName(g.name)) << g.name;
  }
}

// Progress by the bytes read, a file that deflate gives up on counted once, whatever the number
// of workers: it only grows and ends at every file and every byte.
TEST(WriteArchive, ReportsProgressByFilesAndBytesRead) {
  TestFolder source, out;
  for (const auto& [name, bytes] : kFiles) Put(source, name, bytes);
  Put(source, "big.bin", testing::IncompressibleBytes(3 << 20));  // stored after deflate fails
  // Comes to 5000 + 3000 + 0 + 1 + 7 + 3145728 = 3153736 bytes. A file read a second time in order
  // to store it must not raise bytes_done above this.
  uint64_t total = 0;
  for (const auto& [name, bytes] : kFiles) total += bytes.size();
  total += 3 << 20;
  for (const unsigned workers : {1u, 4u}) {
    std::vector<PackProgress> seen;
    PackOptions options;
    options.workers = workers;
    // The report runs on the calling thread, so the lambda can append to seen without a lock.
    WriteArchive(CollectPackInputs(source.path()), out / "p.zond", options,
                 [&seen](const PackProgress& p) { seen.push_back(p); });
    // Has to be an ASSERT, because seen.back() below is undefined on an empty vector.
    ASSERT_FALSE(seen.empty());
    for (size_t i = 1; i < seen.size(); ++i) {
      EXPECT_GE(seen[i].files_done, seen[i - 1].files_done);
      EXPECT_LE(seen[i].bytes_done, seen[i].bytes_total);
    }
    EXPECT_EQ(seen.back().files_done, kFiles.size() + 1);
    EXPECT_EQ(seen.back().files_total, kFiles.size() + 1);
    EXPECT_EQ(seen.back().bytes_done, total) << workers;
    EXPECT_EQ(seen.back().bytes_total, total);
  }
}

}  // namespace
}  // namespace zond
