/*
 * Runs the table reader over archives built in memory: whole, cut short, and with a refused
 * header. Windowed reads are then compared with direct reads of the same bytes.
 */
#include "archive/format/record_table.h"

#include <gtest/gtest.h>

#include "archive/testing/archive_builder.h"

namespace zond {
namespace {

using testing::ArchiveBuilder;

TEST(ReadRecordTable, ReadsEveryRecordInBothByteOrders) {
  for (bool big_endian : {false, true}) {
    ArchiveBuilder builder(big_endian);
    // Each entry has its own hash and contents, so a record taken from the wrong place shows.
    for (uint32_t i = 0; i < 3000; ++i) builder.AddStored(0xA0000000u + i, std::to_string(i));
    MemorySource source(builder.Bytes());
    const RecordTable table = ReadRecordTable(source);
    ASSERT_TRUE(table.accepted);
    EXPECT_EQ(table.big_endian, big_endian);
    // The loop below indexes the records, so a wrong size must stop the test here.
    ASSERT_EQ(table.records.size(), 3000u);
    const std::vector<EntryRecord> expected = builder.Records();
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(table.records[i].hash, expected[i].hash);
      EXPECT_EQ(table.records[i].offset, expected[i].offset);
    }
    EXPECT_FALSE(table.short_at);
  }
}

TEST(ReadRecordTable, ShortTableStopsAtTheFirstMissingRecord) {
  ArchiveBuilder builder;
  builder.AddStored(1, "a").AddStored(2, "b").SetCount(5);
  // Keeps the header, two whole records and 7 bytes more while the count says 5, so reading index
  // 2 fails.
  MemorySource source(builder.Bytes().substr(0, kHeaderSize + kRecordSize * 2 + 7));
  const RecordTable table = ReadRecordTable(source);
  EXPECT_EQ(table.records.size(), 2u);
  ASSERT_TRUE(table.short_at);
  EXPECT_EQ(*table.short_at, 2u);
}

TEST(ReadRecordTable, RejectedHeader) {
  MemorySource source(ArchiveBuilder().SetWords(1, 1).Bytes());
  EXPECT_FALSE(ReadRecordTable(source).accepted);
}

// Reads that the window cannot serve whole refill it from the asked position on.
TEST(WindowedSource, ServesEveryReadAsTheSourceWould) {
  std::string bytes;
  // Letters cycle by 7 and digits by 10, so the pattern repeats only every 70 pairs, or 140 bytes,
  // and a slightly shifted read cannot match.
  for (int i = 0; i < (3 << 20) / 7; ++i) bytes += "abcdefg"[i % 7] + std::to_string(i % 10);
  const MemorySource source(bytes);
  const WindowedSource windowed(source);
  // Going back to position 5 falls before the window and refills it; the last two reads get 4
  // bytes and none.
  const struct {
    uint64_t pos;
    size_t n;
  } reads[] = {{0, 16}, {16, 16}, {(1 << 20) - 5, 10}, {5, 3}, {bytes.size() - 4, 16}, {bytes.size(), 4}};
  for (const auto& r : reads) {
    SCOPED_TRACE(r.pos);
    std::string got(r.n, '\0');
    std::string expected(r.n, '\0');
    const size_t n = windowed.ReadAt(r.pos, got.data(), r.n);
    ASSERT_EQ(n, source.ReadAt(r.pos, expected.data(), r.n));
    EXPECT_EQ(got.substr(0, n), expected.substr(0, n));
  }
  EXPECT_EQ(windowed.Size(), bytes.size());
}

}  // namespace
}  // namespace zond
