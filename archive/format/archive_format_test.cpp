/*
 * Checks the archive layout from both sides: bytes laid down by hand or by ArchiveBuilder are read
 * back through ArchiveReader, and the output of EncodeHeaderAndTable is both read back and
 * compared with the builder's bytes. Much of it concerns the byte-order rule, in which the count
 * alone decides how the other words are read. ReadHeader has to succeed before records are read,
 * since it sets the byte order that ReadRecord applies.
 */
#include "archive/format/archive_format.h"

#include <gtest/gtest.h>

#include "archive/testing/archive_builder.h"
#include "platform/failure.h"

namespace zond {
namespace {

using testing::ArchiveBuilder;
using testing::LittleEndianBytes;

TEST(ReverseDword, ReversesTheFourBytes) {
  uint32_t w = 0x44332211;  // stored as 11 22 33 44
  ReverseDword(w);
  EXPECT_EQ(w, 0x11223344u);
  // Reversing twice restores the word, so the same function serves for encoding and decoding.
  ReverseDword(w);
  EXPECT_EQ(w, 0x44332211u);
}

// A 20-byte header from its five words as stored.
std::string HeaderBytes(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t stored_count, uint32_t w4) {
  // The words are laid down little-endian, so a big-endian value is passed in reversed: a
  // stored_count of 0x01000000 becomes the bytes 00 00 00 01, a big-endian 1.
  return LittleEndianBytes(w0) + LittleEndianBytes(w1) + LittleEndianBytes(w2) +
         LittleEndianBytes(stored_count) + LittleEndianBytes(w4);
}

// For a rejected header the expected values are all zero, because ReadHeader clears the reader's
// state first and keeps nothing of what it then refuses.
struct HeaderCase {
  const char* what;
  std::string bytes;
  bool accepted;
  bool big_endian;
  uint32_t count;      // after the byte-order step
  uint32_t word2;      // after the byte-order step
  uint32_t entries;    // records to read
};

TEST(ArchiveReader, HeaderTable) {
  // The limit is tried on both sides: 0xFFFF stays little-endian, while 0x10000 is reversed to
  // 0x100, which is 256. The stored count 0x000100FF becomes 0xFF000100, negative as a signed
  // number, so there are no records to read although the header is accepted.
  const HeaderCase cases[] = {
      {"word0 zero, word1 set", HeaderBytes(0, 7, 0, 1, 0), true, false, 1, 0, 1},
      {"word0 set, word1 zero", HeaderBytes(7, 0, 0, 1, 0), true, false, 1, 0, 1},
      {"both set: rejected whatever else", HeaderBytes(1, 1, 0, 1, 0), false, false, 0, 0, 0},
      {"both zero", HeaderBytes(0, 0, 0, 2, 0), true, false, 2, 0, 2},
      {"FF FF 00 00 is little-endian 65535", HeaderBytes(0, 0, 0, 0xFFFF, 0), true, false, 65535, 0, 65535},
      {"00 00 01 00 is big-endian 256", HeaderBytes(0, 0, 0x01020304, 0x10000, 0), true, true, 256,
       0x04030201, 256},
      {"00 01 00 00 is little-endian 256", HeaderBytes(0, 0, 5, 0x100, 0), true, false, 256, 5, 256},
      {"00 00 00 01 is big-endian 1", HeaderBytes(0, 0, 0, 0x01000000, 0), true, true, 1, 0, 1},
      {"FF 00 01 00 converts to a negative count", HeaderBytes(0, 0, 0, 0x000100FF, 0), true, true,
       0xFF000100, 0, 0},
      {"count 0", HeaderBytes(0, 0, 0, 0, 0), true, false, 0, 0, 0},
      {"19 bytes: rejected", HeaderBytes(0, 0, 0, 1, 0).substr(0, 19), false, false, 0, 0, 0},
      {"empty file: rejected", "", false, false, 0, 0, 0},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySource source(c.bytes);
    ArchiveReader reader(source);
    ASSERT_EQ(reader.ReadHeader(), c.accepted);
    EXPECT_EQ(reader.big_endian(), c.big_endian);
    // The count is kept as converted even when it is negative; only EntryCount turns it into 0.
    EXPECT_EQ(reader.header().count, c.count);
    EXPECT_EQ(reader.header().word2, c.word2);
    EXPECT_EQ(reader.EntryCount(), c.entries);
  }
}

TEST(ArchiveReader, Word0Word1AndWord4AreNeverReversed) {
  // The count makes this archive big-endian, so an unchanged word1 shows that it was left out of
  // the reversal. As word1 is set, word0 has to be zero or the header would be rejected.
  MemorySource source(HeaderBytes(0, 0x11223344, 0, 0x01000000, 0xAABBCCDD));
  ArchiveReader reader(source);
  ASSERT_TRUE(reader.ReadHeader());
  ASSERT_TRUE(reader.big_endian());
  EXPECT_EQ(reader.header().word1, 0x11223344u);
  EXPECT_EQ(reader.header().word4, 0xAABBCCDDu);
}

TEST(ArchiveReader, RecordsInBothByteOrders) {
  // Offsets and sizes with the top bit set must come back as the same unsigned values.
  const EntryRecord records[] = {{0x11223344, 0x80000010, 0xFFFFFFFF, 7}, {0, 0, 0, 0}, {1, 2, 3, 4}};
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    // Three records are enough for the rule: a big-endian 3 is read at first as 0x03000000, well
    // above the limit.
    ArchiveBuilder builder(big);
    for (const EntryRecord& r : records) builder.AddRecord(r);
    MemorySource source(builder.Bytes());
    ArchiveReader reader(source);
    ASSERT_TRUE(reader.ReadHeader());
    EXPECT_EQ(reader.big_endian(), big);
    ASSERT_EQ(reader.EntryCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
      const EntryRecord r = reader.ReadRecord(i);
      EXPECT_EQ(r.hash, records[i].hash);
      EXPECT_EQ(r.offset, records[i].offset);
      EXPECT_EQ(r.size, records[i].size);
      EXPECT_EQ(r.zsize, records[i].zsize);
    }
  }
}

TEST(ArchiveReader, LittleEndianArchiveOf65536EntriesReadsAsBigEndian256) {
  ArchiveBuilder builder;
  // 65536 is the first count past the limit, and its bytes cannot be told from a big-endian 256.
  // SetCount claims more records than are added, which ReadHeader accepts because it does not
  // compare the count with the source's size.
  builder.SetCount(65536).AddRecord({0x01000000, 0x02000000, 0x03000000, 0x04000000});
  MemorySource source(builder.Bytes());
  ArchiveReader reader(source);
  ASSERT_TRUE(reader.ReadHeader());
  EXPECT_TRUE(reader.big_endian());
  EXPECT_EQ(reader.EntryCount(), 256u);
  const EntryRecord r = reader.ReadRecord(0);  // every record word reversed
  EXPECT_EQ(r.hash, 1u);
  EXPECT_EQ(r.offset, 2u);
  EXPECT_EQ(r.size, 3u);
  EXPECT_EQ(r.zsize, 4u);
}

TEST(ArchiveReader, ShortRecordTableFailsAtTheFirstShortRecord) {
  ArchiveBuilder builder;
  builder.SetCount(3).AddRecord({1, 2, 3, 4}).AddRecord({5, 6, 7, 8});
  std::string bytes = builder.Bytes();
  // The table shrinks from 52 bytes to 51. Record 1 covers bytes 36 to 51 and so lacks its last
  // one, while record 2 would start at 52 and is missing altogether.
  bytes.resize(bytes.size() - 1);  // the second record lacks its last byte
  MemorySource source(bytes);
  ArchiveReader reader(source);
  ASSERT_TRUE(reader.ReadHeader());
  // Each record is read at its own position, so the damage further on does not affect record 0.
  EXPECT_EQ(reader.ReadRecord(0).zsize, 4u);
  for (uint32_t index : {1u, 2u}) {
    try {
      reader.ReadRecord(index);
      // Without this line a read that wrongly succeeded would pass unnoticed, as the only other
      // check is in the handler.
      ADD_FAILURE() << "record " << index << " was read";
    } catch (const Failure& f) {
      EXPECT_STREQ(f.what(), "Stream read error");
    }
  }
}

// The encoder and the reader are two sides of one layout: what one writes the other reads.
TEST(EncodeHeaderAndTable, ReadsBackInBothByteOrders) {
  const std::vector<EntryRecord> records = {
      {0x01020304u, 36, 10, 10}, {0xFFFFFFFFu, 0x90000000u, 0, 7}, {0, 0, 0xFFFFFFFFu, 1}};
  for (const bool big_endian : {false, true}) {
    SCOPED_TRACE(big_endian ? "big-endian" : "little-endian");
    const std::vector<EntryRecord>& table = records;
    const std::string bytes = EncodeHeaderAndTable(table, big_endian);
    // Three records make 20 + 3 * 16 = 68 bytes.
    ASSERT_EQ(bytes.size(), kHeaderSize + kRecordSize * table.size());
    MemorySource source(bytes);
    ArchiveReader reader(source);
    ASSERT_TRUE(reader.ReadHeader());
    EXPECT_EQ(reader.big_endian(), big_endian);
    ASSERT_EQ(reader.EntryCount(), table.size());
    for (uint32_t i = 0; i < table.size(); ++i) {
      const EntryRecord r = reader.ReadRecord(i);
      EXPECT_EQ(r.hash, table[i].hash);
      EXPECT_EQ(r.offset, table[i].offset);
      EXPECT_EQ(r.size, table[i].size);
      EXPECT_EQ(r.zsize, table[i].zsize);
    }
    // The bytes are those the test builder lays down for the same records.
    ArchiveBuilder builder(big_endian);
    // Reading back alone would miss a mistake shared by encoder and reader; comparing with
    // separately built bytes can reveal it.
    for (const EntryRecord& r : table) builder.AddRecord(r);
    EXPECT_EQ(bytes, builder.Bytes());
  }
}

TEST(DataWithin, EmptyDataIsWholeAnywhere) {
  // With 100 bytes, 90 + 10 just fits and 91 + 10 is one too many. The last two rows end at
  // 0x1FFFFFFFE, two bytes below 2^33, which a 32-bit sum could not hold.
  const struct {
    EntryRecord record;
    uint64_t archive_size;
    bool within;
  } cases[] = {
      {{1, 90, 10, 10}, 100, true},
      {{1, 91, 10, 10}, 100, false},
      {{1, 0xFFFFFFFFu, 0, 0}, 100, true},           // empty: read from nowhere
      {{1, 0xFFFFFFFFu, 5, 0}, 100, true},           // compressed, no packed bytes
      {{1, 0xFFFFFFFFu, 0, 0xFFFFFFFFu}, 100, false},  // no 32-bit overflow
      {{1, 0xFFFFFFFFu, 0, 0xFFFFFFFFu}, uint64_t{1} << 33, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DataWithin(c.record, c.archive_size), c.within) << c.record.offset << "+" << c.record.zsize;
    // DataEnd makes no exception for empty data: it gives the offset itself, even one past the
    // archive's end, so DataWithin has to test zsize first.
    EXPECT_EQ(DataEnd(c.record), uint64_t{c.record.offset} + c.record.zsize);
  }
}

}  // namespace
}  // namespace zond
