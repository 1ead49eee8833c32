/*
 * Tables of hand-made records check the two interval sweeps: the bytes of a file that neither the
 * table nor an entry's data holds, and the entries whose data shares bytes. No archive is built,
 * since both functions work from offsets and sizes alone. The rows dwell on the edges: empty data,
 * parts that just touch, and ends past the file.
 */
#include "archive/verify/byte_coverage.h"

#include <gtest/gtest.h>

namespace zond {
namespace {

TEST(FindUncoveredBytes, CountsWhatNoPartHolds) {
  // In "two gaps" the table ends at 36 and the data holds 40 to 42 and 44 to 46, so 4 + 2 = 6
  // bytes are left, the first at 36.
  const struct {
    const char* what;
    std::vector<EntryRecord> records;  // hash, offset, zsize, size
    uint64_t table_end;
    uint64_t file_size;
    uint64_t count;
    uint64_t first;
  } cases[] = {
      {"header only", {}, 20, 20, 0, 0},
      {"a tar file as 0 entries", {}, 20, 10240, 10220, 20},
      {"data right after the table", {{1, 36, 10, 10}}, 36, 46, 0, 0},
      {"a gap before the data", {{1, 40, 6, 6}}, 36, 46, 4, 36},
      {"bytes after the last data", {{1, 36, 10, 10}}, 36, 50, 4, 46},
      {"two gaps", {{1, 40, 2, 2}, {2, 44, 2, 2}}, 36, 46, 6, 36},
      {"overlapping data", {{1, 52, 10, 10}, {2, 56, 10, 10}, {3, 60, 2, 2}}, 52, 66, 0, 0},
      {"data that covers the table", {{1, 0, 100, 100}}, 36, 100, 0, 0},
      {"data past the end covers nothing more", {{1, 40, 1000, 1000}}, 36, 100, 4, 36},
      {"an empty entry covers nothing", {{1, 36, 0, 0}}, 36, 40, 4, 36},
      {"records in no order", {{1, 60, 4, 4}, {2, 36, 20, 20}}, 36, 64, 4, 56},
      {"a file shorter than its table", {}, 52, 40, 0, 0},
  };
  for (const auto& c : cases) {
    const UncoveredBytes u = FindUncoveredBytes(c.records, c.table_end, c.file_size);
    EXPECT_EQ(u.count, c.count) << c.what;
    // The first position has a meaning only when some byte is uncovered.
    if (c.count > 0) {
      EXPECT_EQ(u.first, c.first) << c.what;
    }
  }
}

}  // namespace
}  // namespace zond

namespace zond {
namespace {

// Entries whose data shares a byte with another's; empty data and data that only touches
// shares nothing.
TEST(FindDataOverlaps, CountsTheEntriesThatShareBytes) {
  // In "a chain" the data spans 0 to 10, 5 to 15 and 12 to 22: the first and third share nothing,
  // yet both share with the second, so all three count.
  const struct {
    const char* what;
    std::vector<EntryRecord> records;  // {hash, offset, size, zsize}
    uint64_t entries;
  } cases[] = {
      {"apart and touching", {{1, 0, 10, 10}, {2, 10, 10, 10}, {3, 30, 5, 5}}, 0},
      {"one stream read three times", {{1, 50, 99, 7}, {2, 50, 98, 7}, {3, 50, 97, 7}}, 3},
      {"a chain", {{1, 0, 10, 10}, {2, 5, 10, 10}, {3, 12, 10, 10}, {4, 40, 1, 1}}, 3},
      {"inside another", {{1, 0, 100, 100}, {2, 40, 5, 5}, {3, 200, 1, 1}}, 2},
      {"empty data shares nothing", {{1, 10, 0, 0}, {2, 0, 20, 20}}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(FindDataOverlaps(c.records).entries, c.entries) << c.what;
  EXPECT_EQ(DataOverlapNote({}), "");
  EXPECT_EQ(DataOverlapNote({3}), "; 3 entries share packed data with another");
}

}  // namespace
}  // namespace zond
