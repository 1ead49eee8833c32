#include "archive/unpack/parallel_unpack.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <map>

#include "archive/output/direct_output.h"
#include "archive/testing/archive_builder.h"
#include "archive/testing/zlib_fixtures.h"
#include "platform/testing/test_folder.h"
#ifndef _WIN32
#include "platform/testing/file_size_limit.h"
#endif

namespace zond {
namespace {

using testing::ArchiveBuilder;
using testing::TestFolder;
using testing::ZlibCompress;

// Hashes name entries through a fixed table; other hashes are "__Unknown/HEX8"-like names
// the test never needs.
struct Names {
  std::map<uint32_t, std::string> by_hash;
  std::string operator()(uint32_t hash) const { return by_hash.at(hash); }
};

// An archive whose entries carry the given names, with content "<index>:<name>", every
// third entry compressed. Hash = index + 1, so duplicates of a name are separate records.
struct NamedArchive {
  explicit NamedArchive(const std::vector<std::string>& names, bool big_endian = false)
      : builder(big_endian) {
    for (uint32_t i = 0; i < names.size(); ++i) {
      const std::string content = std::to_string(i) + ":" + names[i];
      if (i % 3 == 2)
        builder.AddCompressed(i + 1, ZlibCompress(content), static_cast<uint32_t>(content.size()));
      else
        builder.AddStored(i + 1, content);
      resolve.by_hash[i + 1] = names[i];
    }
  }
  ArchiveBuilder builder;
  Names resolve;
};

UnpackResult Unpack(const std::string& bytes, const Names& names, const std::string& root,
                    unsigned workers, bool keep_going = false, unsigned cores = 0) {
  MemorySource source(bytes);
  const RecordTable table = ReadRecordTable(source);
  EXPECT_TRUE(table.accepted);
  ParallelUnpackOptions options;
  options.make_output = [root] { return std::make_unique<DirectOutput>(root); };
  options.workers = workers;
  options.cores = cores;
  options.keep_going = keep_going;
  return ParallelUnpack(source, table, names, options);
}

// Runs of every shape: one worker with one writer, with several writer threads (cores to
// spare), workers on every core (each writes its own files, a large group gets a writer
// thread), and the machine's own cores.
struct Shape {
  unsigned workers;
  unsigned cores;  // 0: the machine's
  std::string what() const {
    return std::to_string(workers) + " workers on " + (cores ? std::to_string(cores) : "all") + " cores";
  }
};
const Shape kShapes[] = {{1, 1}, {1, 16}, {2, 16}, {3, 7}, {8, 8}, {16, 16}, {1, 0}, {8, 0}};

// Every file below root with its content, so two trees compare whole.
std::map<std::string, std::string> Tree(const std::string& root) {
  std::map<std::string, std::string> tree;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (e.is_regular_file())
      tree[e.path().lexically_relative(root).generic_string()] =
          testing::ReadFileBytes(e.path().string());
  }
  return tree;
}

// The tree must not depend on the number of workers: same-path duplicates (the later wins),
// names that differ only in case, and a file standing where another entry needs a folder.
TEST(ParallelUnpack, TreeDoesNotDependOnWorkers) {
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) names.push_back("dir" + std::to_string(i % 7) + "/f" + std::to_string(i));
  for (int i = 0; i < 20; ++i) names.push_back("dup/same.txt");
  names.insert(names.end(), {"Case/Readme.txt", "case/README.TXT", "CASE/readme.txt", "clash",
                             "clash/inner.txt", "clash", "x/y", "x"});
  const NamedArchive archive(names);
  const std::string bytes = archive.builder.Bytes();
  TestFolder one;
  const UnpackResult r1 = Unpack(bytes, archive.resolve, one.path(), 1, true, 1);
  EXPECT_EQ(testing::ReadFileBytes(one / "dup/same.txt"), "219:dup/same.txt");
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.what());
    TestFolder other;
    const UnpackResult r = Unpack(bytes, archive.resolve, other.path(), shape.workers, true, shape.cores);
    EXPECT_EQ(Tree(one.path()), Tree(other.path()));
    EXPECT_EQ(r1.written, r.written);
    ASSERT_EQ(r1.failures.size(), r.failures.size());
    for (size_t i = 0; i < r1.failures.size(); ++i) {
      EXPECT_EQ(r1.failures[i].index, r.failures[i].index);
      EXPECT_EQ(r1.failures[i].message.substr(0, 20), r.failures[i].message.substr(0, 20));
    }
  }
}

TEST(ParallelUnpack, WithoutKeepGoingReportsTheLowestFailureAndWritesAllBeforeIt) {
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) names.push_back("f" + std::to_string(i));
  names[40] = "../escape";
  names[250] = "CON.txt";
  const NamedArchive archive(names);
  for (unsigned workers : {1u, 8u}) {
    TestFolder root;
    const UnpackResult r = Unpack(archive.builder.Bytes(), archive.resolve, root.path(), workers);
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_EQ(r.failures[0].index, 40u);
    EXPECT_EQ(r.failures[0].name, "../escape");
    EXPECT_EQ(r.failures[0].message, "Unsafe file name \"../escape\"");
    for (int i = 0; i < 40; ++i) EXPECT_TRUE(testing::PathExists(root / names[i])) << names[i];
  }
}

// Without keep_going the files are the same for every number of workers: exactly the entries
// before the first failing one in table order, whatever was under way when it failed. Here a
// large entry after the failure (taken first by several workers, so complete before the
// failure shows) and many small ones under way must leave nothing, an existing file of a
// later entry keeps its bytes, and one of an earlier entry is replaced.
TEST(ParallelUnpack, WithoutKeepGoingTheFilesAreTheSameForEveryWorkerCount) {
  const uint32_t kEntries = 400, kFailing = 200, kLarge = 350;
  ArchiveBuilder builder;
  Names resolve;
  std::map<std::string, std::string> expected = {{"f300", "old"}};
  for (uint32_t i = 0; i < kEntries; ++i) {
    const std::string name = "f" + std::to_string(i);
    std::string content = std::to_string(i) + ":" + name;
    if (i == kFailing) {
      builder.AddCompressed(i + 1, "not zlib data", 100);
    } else if (i == kLarge) {
      content = std::string(8 << 20, 'x');
      builder.AddCompressed(i + 1, ZlibCompress(content), static_cast<uint32_t>(content.size()));
    } else if (i % 3 == 2) {
      builder.AddCompressed(i + 1, ZlibCompress(content), static_cast<uint32_t>(content.size()));
    } else {
      builder.AddStored(i + 1, content);
    }
    resolve.by_hash[i + 1] = name;
    if (i < kFailing) expected[name] = content;
  }
  const std::string bytes = builder.Bytes();
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.what());
    TestFolder root;
    testing::WriteFileBytes(root / "f300", "old");
    testing::WriteFileBytes(root / "f100", "old, replaced");
    const UnpackResult r = Unpack(bytes, resolve, root.path(), shape.workers, false, shape.cores);
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_EQ(r.failures[0].index, kFailing);
    EXPECT_EQ(r.failures[0].message, "Data error (incorrect header check)");
    EXPECT_EQ(r.written, kFailing);
    EXPECT_TRUE(Tree(root.path()) == expected);  // no temporary file either
  }
}

// Several workers take the largest entries first; a large entry late in the table that fails
// first still gives way to an earlier failure.
TEST(ParallelUnpack, LowestFailureAlsoWhenALargeLaterEntryFailsFirst) {
  std::vector<std::string> names;
  for (int i = 0; i < 50; ++i) names.push_back("f" + std::to_string(i));
  names[10] = "NUL";
  NamedArchive archive(names);
  archive.builder.AddCompressed(900, std::string(1 << 20, 'x'), 4 << 20);
  archive.resolve.by_hash[900] = "large.bin";
  TestFolder root;
  const UnpackResult r = Unpack(archive.builder.Bytes(), archive.resolve, root.path(), 8);
  ASSERT_EQ(r.failures.size(), 1u);
  EXPECT_EQ(r.failures[0].name, "NUL");
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(testing::PathExists(root / names[i])) << names[i];
}

// Without keep_going the tree after a failure is the same for every number of workers: exactly
// the entries before the failing one, also when the failure is found late (a large entry
// early in the table whose stream turns out damaged at its end, while the later small entries
// are long done) and when an existing file stands where a later entry goes.
TEST(ParallelUnpack, WithoutKeepGoingTheTreeAfterAFailureIsTheSameForEveryWorkerCount) {
  const std::string large = testing::CompressibleBytes(4 << 20);
  std::string damaged = ZlibCompress(large);
  damaged.back() ^= 0x55;  // its check value: found only after all of it is inflated
  struct Case {
    const char* what;
    uint32_t failing;  // table index
    bool large_damaged;
  };
  const Case cases[] = {
      {"an unsafe name", 150, false},
      {"a large damaged entry early", 5, true},
      {"a large damaged entry in the middle", 150, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (int i = 0; i < 400; ++i)
      names.push_back("d" + std::to_string(i % 5) + "/f" + std::to_string(i));
    if (!c.large_damaged) names[c.failing] = "../escape";
    NamedArchive archive(names);
    if (c.large_damaged) {
      // The entry at `failing` is replaced by the large one (hash failing + 1).
      archive = NamedArchive({});
      for (uint32_t i = 0; i < names.size(); ++i) {
        const std::string content = std::to_string(i) + ":" + names[i];
        if (i == c.failing)
          archive.builder.AddCompressed(i + 1, damaged, static_cast<uint32_t>(large.size()));
        else
          archive.builder.AddStored(i + 1, content);
        archive.resolve.by_hash[i + 1] = names[i];
      }
    }
    std::map<std::string, std::string> expected{{"d0/f399", "old"}};
    for (uint32_t i = 0; i < c.failing; ++i)
      expected[names[i]] = std::to_string(i) + ":" + names[i];
    for (const Shape& shape : kShapes) {
      SCOPED_TRACE(std::string(c.what) + ", " + shape.what());
      TestFolder root;
      root.Write("d0/f399", "old");
      const UnpackResult r = Unpack(archive.builder.Bytes(), archive.resolve, root.path(),
                                    shape.workers, false, shape.cores);
      ASSERT_EQ(r.failures.size(), 1u);
      EXPECT_EQ(r.failures[0].index, c.failing);
      EXPECT_EQ(r.written, c.failing);
      EXPECT_EQ(Tree(root.path()), expected);
    }
  }
}

// With keep_going every entry is written or reported, and the counts add up to the table's:
// also an entry whose case twin (one collision group) failed before it, and in an archive cut
// short inside the data.
TEST(ParallelUnpack, KeepGoingWritesOrReportsEveryEntry) {
  struct Case {
    const char* what;
    bool cut;  // the archive ends inside the data of the twins
  };
  for (const Case& c : {Case{"a damaged twin first", false}, Case{"cut inside the twins", true}}) {
    ArchiveBuilder builder;
    Names names;
    for (uint32_t i = 1; i <= 30; ++i) {
      builder.AddStored(i, "content " + std::to_string(i));
      names.by_hash[i] = "doc/f" + std::to_string(i) + ".txt";
    }
    builder.AddCompressed(100, c.cut ? ZlibCompress("first twin") : "not zlib", 10);
    names.by_hash[100] = "html/index.html";
    builder.AddStored(101, "second twin");
    names.by_hash[101] = "html/Index.html";
    std::string bytes = builder.Bytes();
    if (c.cut) bytes.resize(bytes.size() - 11 - 3);  // both twins' data runs past the end
    for (const unsigned workers : {1u, 4u, 8u}) {
      SCOPED_TRACE(std::string(c.what) + ", workers " + std::to_string(workers));
      TestFolder root;
      const UnpackResult r = Unpack(bytes, names, root.path(), workers, true);
      EXPECT_EQ(r.written + r.failures.size(), 32u);
      std::vector<uint32_t> failed;
      for (const EntryFailure& f : r.failures) failed.push_back(f.index);
      const std::vector<uint32_t> expected_failed =
          c.cut ? std::vector<uint32_t>{30, 31} : std::vector<uint32_t>{30};
      EXPECT_EQ(failed, expected_failed);
      if (!c.cut) {
        EXPECT_EQ(testing::ReadFileBytes(root / "html/Index.html"), "second twin");
      }
    }
  }
}

TEST(ParallelUnpack, KeepGoingReportsEveryFailureInTableOrder) {
  std::vector<std::string> names;
  for (int i = 0; i < 100; ++i) names.push_back("f" + std::to_string(i));
  names[70] = "a:b";
  names[10] = "/abs";
  NamedArchive archive(names);
  archive.builder.AddCompressed(500, "not zlib", 10);
  archive.resolve.by_hash[500] = "bad.bin";
  TestFolder root;
  const UnpackResult r = Unpack(archive.builder.Bytes(), archive.resolve, root.path(), 8, true);
  ASSERT_EQ(r.failures.size(), 3u);
  EXPECT_EQ(r.failures[0].index, 10u);
  EXPECT_EQ(r.failures[1].index, 70u);
  EXPECT_EQ(r.failures[2].name, "bad.bin");
  EXPECT_EQ(r.failures[2].message, "Data error (incorrect header check)");
  EXPECT_EQ(r.written, 98u);
  EXPECT_FALSE(testing::PathExists(root / "bad.bin"));
}

TEST(ParallelUnpack, ShortTableFailsAfterTheRecordsItHolds) {
  // Three empty stored entries, a count of four, and the file ending inside record four.
  ArchiveBuilder builder;
  Names names;
  for (uint32_t hash = 1; hash <= 3; ++hash) {
    builder.AddRecord({hash, 0, 0, 0});
    names.by_hash[hash] = "e" + std::to_string(hash);
  }
  builder.SetCount(4);
  const std::string bytes = builder.Bytes().substr(0, kHeaderSize + kRecordSize * 3 + 5);
  TestFolder root;
  const UnpackResult r = Unpack(bytes, names, root.path(), 4);
  ASSERT_EQ(r.failures.size(), 1u);
  EXPECT_EQ(r.failures[0].index, 3u);
  EXPECT_EQ(r.failures[0].message, "Stream read error");
  EXPECT_EQ(r.written, 3u);
  EXPECT_EQ(root.ListFiles(), "e1\ne2\ne3\n");
}

TEST(ParallelUnpack, SelectAndProgress) {
  const NamedArchive archive({"keep/a", "skip/b", "keep/c"});
  MemorySource source(archive.builder.Bytes());
  const RecordTable table = ReadRecordTable(source);
  TestFolder root;
  ParallelUnpackOptions options;
  options.make_output = [&root] { return std::make_unique<DirectOutput>(root.path()); };
  options.workers = 2;
  std::vector<uint32_t> asked;
  options.select = [&asked](uint32_t index, const std::string& name) {
    asked.push_back(index);
    return name.rfind("keep/", 0) == 0;
  };
  UnpackProgress last;
  options.progress = [&last](const UnpackProgress& p) { last = p; };
  const UnpackResult r = ParallelUnpack(source, table, archive.resolve, options);
  EXPECT_EQ(r.written, 2u);
  EXPECT_EQ(asked, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(root.ListFiles(), "keep/a\nkeep/c\n");
  EXPECT_EQ(last.entries_done, 2u);
  EXPECT_EQ(last.entries_total, 2u);
  EXPECT_EQ(last.bytes_done, last.bytes_total);
  EXPECT_EQ(last.bytes_total, std::string("0:keep/a").size() + std::string("2:keep/c").size());
}

#ifndef _WIN32
// A write that fails in the writer thread is that entry's "Stream write error": no partial or
// temporary file, the entries before it written, and without keep_going none after it.
TEST(ParallelUnpack, AWriteFailureIsTheEntrysStreamWriteError) {
  const std::string big = testing::CompressibleBytes(3 << 20);
  for (const bool compressed : {false, true}) {
    for (const bool keep_going : {false, true}) {
      SCOPED_TRACE(std::string(compressed ? "compressed" : "stored") +
                   (keep_going ? ", keep going" : ""));
      ArchiveBuilder builder;
      builder.AddStored(1, "first");
      if (compressed)
        builder.AddCompressed(2, ZlibCompress(big), static_cast<uint32_t>(big.size()));
      else
        builder.AddStored(2, big);
      builder.AddStored(3, "last");
      const Names names{{{1, "a"}, {2, "big.bin"}, {3, "c"}}};
      TestFolder root;
      const testing::FileSizeLimit limit(1 << 20);
      const UnpackResult r = Unpack(builder.Bytes(), names, root.path(), 1, keep_going);
      ASSERT_EQ(r.failures.size(), 1u);
      EXPECT_EQ(r.failures[0].index, 1u);
      // With the system's reason, for the command line (the window shows the text alone).
      EXPECT_EQ(r.failures[0].message, std::string("Stream write error (") + std::strerror(EFBIG) + ")");
      EXPECT_EQ(root.ListFiles(), keep_going ? "a\nc\n" : "a\n");  // no temporary file either
    }
  }
}
#endif

}  // namespace
}  // namespace zond
