/*
 * Builds pairs of small archives in memory, diffs them and compares the outcome, written as one
 * line of text, with the expected line. Archive turns a list of entries into archive bytes, and
 * DiffOf reads both record tables back, runs DiffArchives and renders its result. The table test
 * puts each pair through both modes, packed bytes and inflated bytes; the other two tests use data
 * that cannot be read or inflated and look at the failure's message.
 */
#include "archive/diff/archive_diff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/testing/archive_builder.h"
#include "archive/testing/zlib_fixtures.h"

namespace zond {
namespace {

using testing::ArchiveBuilder;
using testing::ZlibCompress;

struct Entry {
  uint32_t hash;
  std::string content;
  int level;  // -1: stored; 0: a zlib stream of stored blocks, whose packed size follows the size
};

std::string Archive(const std::vector<Entry>& entries, bool big_endian = false) {
  ArchiveBuilder b(big_endian);
  for (const Entry& e : entries) {
    if (e.level < 0) {
      b.AddStored(e.hash, e.content);
    } else {
      b.AddCompressed(e.hash, ZlibCompress(e.content, e.level), static_cast<uint32_t>(e.content.size()));
    }
  }
  return b.Bytes();
}

// "HASH:STATUS[,what differs]" for every hash, in order.
std::string DiffOf(const std::string& old_bytes, const std::string& new_bytes, bool content) {
  // DiffSide holds only references, so the sources and tables are named locals that outlive the
  // call to DiffArchives.
  const MemorySource old_source(old_bytes), new_source(new_bytes);
  const RecordTable old_table = ReadRecordTable(old_source), new_table = ReadRecordTable(new_source);
  const std::vector<EntryDiff> diffs = DiffArchives({old_source, old_table}, {new_source, new_table}, content);
  std::string text;
  for (const EntryDiff& d : diffs) {
    if (!text.empty()) text += " ";
    text += std::to_string(d.hash) + ":";
    switch (d.status) {
      case DiffStatus::kAdded: text += "added"; break;
      case DiffStatus::kRemoved: text += "removed"; break;
      case DiffStatus::kSame: text += "same"; break;
      case DiffStatus::kChanged:
        text += "changed";
        // Always in the order size, zsize, data; the expected strings must list them the same way.
        if (d.size_differs) text += ",size";
        if (d.zsize_differs) text += ",zsize";
        if (d.data_differs) text += ",data";
        break;
    }
  }
  return text;
}

struct PairCase {
  const char* name;
  std::vector<Entry> old_entries;
  std::vector<Entry> new_entries;
  bool new_big_endian;
  const char* stored_bytes;  // the diff by stored bytes and check value
  const char* content;       // the diff by inflated bytes
};

const std::string kText = testing::CompressibleBytes(50000, 3);
// Must stay below kText, which it copies during static initialization. One flipped bit keeps the
// length, and at level 0 the packed size too, so that only the data can differ.
const std::string kTextOneByteOff = [] {
  std::string t = kText;
  t[25000] ^= 0x01;
  return t;
}();

// In "stored_against_compressed" the packed sizes differ, so the default mode leaves the data
// untold, while the content mode inflates both and finds them equal: zsize alone either way. In
// the endian row the entries are also added in reverse, yet the result comes in order of hash.
std::vector<PairCase> Pairs() {
  return {
      {"same", {{1, "a", -1}, {2, kText, 6}}, {{1, "a", -1}, {2, kText, 6}}, false, "1:same 2:same",
       "1:same 2:same"},
      {"added_and_removed", {{1, "a", -1}}, {{2, "b", -1}}, false, "1:removed 2:added", "1:removed 2:added"},
      {"changed_in_size", {{1, "a", -1}, {2, kText, 0}}, {{1, "ab", -1}, {2, kText + "x", 0}}, false,
       "1:changed,size,zsize 2:changed,size,zsize", "1:changed,size,zsize 2:changed,size,zsize"},
      {"changed_in_data_only", {{1, "abc", -1}, {2, kText, 0}}, {{1, "abd", -1}, {2, kTextOneByteOff, 0}},
       false, "1:changed,data 2:changed,data", "1:changed,data 2:changed,data"},
      {"packed_anew_same_bytes", {{2, kText, 1}}, {{2, kText, 9}}, false, "2:changed,zsize", "2:changed,zsize"},
      {"stored_against_compressed", {{2, kText, -1}}, {{2, kText, 6}}, false, "2:changed,zsize",
       "2:changed,zsize"},
      {"little_against_big_endian", {{1, "a", -1}, {2, kText, 6}, {3, "", -1}},
       {{3, "", -1}, {2, kText, 6}, {1, "a", -1}}, true, "1:same 2:same 3:same", "1:same 2:same 3:same"},
      {"a_hash_twice_counts_its_later_record", {{1, "old", -1}, {1, "new", -1}}, {{1, "new", -1}}, false,
       "1:same", "1:same"},
  };
}

TEST(ArchiveDiff, PairsOfArchives) {
  for (const PairCase& c : Pairs()) {
    SCOPED_TRACE(c.name);
    const std::string old_bytes = Archive(c.old_entries);
    const std::string new_bytes = Archive(c.new_entries, c.new_big_endian);
    EXPECT_EQ(DiffOf(old_bytes, new_bytes, false), c.stored_bytes);
    EXPECT_EQ(DiffOf(old_bytes, new_bytes, true), c.content);
  }
}

TEST(ArchiveDiff, DataPastTheArchivesEndIsAReadError) {
  ArchiveBuilder b;
  // The record claims ten bytes at offset 1000, but no data is added. Diffing the archive with
  // itself makes both sizes equal, without which the packed bytes would not be read at all.
  b.AddRecord({1, 1000, 10, 10});
  const std::string cut = b.Bytes();
  EXPECT_EQ(testing::FailureOf([&] { DiffOf(cut, cut, false); }), "Stream read error");
}

TEST(ArchiveDiff, DamagedDataFailsTheContentComparison) {
  std::string packed = ZlibCompress(kText);
  std::string damaged = packed;
  // A change in the middle leaves the length and the last four bytes as they were, so the check
  // values agree and only the comparison of the whole packed data finds it.
  damaged[damaged.size() / 2] ^= 0x55;
  ArchiveBuilder a, b;
  a.AddCompressed(1, packed, static_cast<uint32_t>(kText.size()));
  b.AddCompressed(1, damaged, static_cast<uint32_t>(kText.size()));
  // Without inflation the damaged stream is merely different data. With content, equal sizes and
  // unequal packed bytes lead on to inflation, which fails.
  EXPECT_EQ(DiffOf(a.Bytes(), b.Bytes(), false), "1:changed,data");
  EXPECT_EQ(testing::FailureOf([&] { DiffOf(a.Bytes(), b.Bytes(), true); }), "Data error");
}

}  // namespace
}  // namespace zond
