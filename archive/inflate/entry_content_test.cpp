/*
 * Checks that an entry's unpacked bytes come back the same whether it is stored or compressed,
 * using archives built in memory. The tests compare heads and whole contents with the source text,
 * watch the size of the pieces handed on, and look at how damaged or out-of-range data fails.
 */
#include "archive/inflate/entry_content.h"

#include <gtest/gtest.h>

#include "archive/inflate/GZipFuncs.h"
#include "archive/testing/archive_builder.h"
#include "archive/testing/zlib_fixtures.h"
#include "platform/failure.h"

namespace zond {
namespace {

using testing::ArchiveBuilder;

// Numbered lines make pieces from different places differ, so lost or swapped ones show up; resize
// trims the last line to exactly n bytes.
std::string Text(size_t n) {
  std::string s;
  for (size_t i = 0; s.size() < n; ++i) s += "line " + std::to_string(i) + "\n";
  s.resize(n);
  return s;
}

// Counts what reaches it.
class CountingSink : public Sink {
 public:
  void Append(const char* data, size_t n) override {
    bytes.append(data, n);
    largest = std::max(largest, n);
  }
  // Drops the bytes but keeps largest, which covers every piece received, even those before a
  // restart.
  void Restart() override { bytes.clear(); }
  std::string bytes;
  size_t largest = 0;
};

TEST(ReadEntryHead, StoredAndCompressedAlike) {
  const std::string text = Text(300000);
  ArchiveBuilder b;
  b.AddStored(1, text).AddCompressed(2, testing::ZlibCompress(text), static_cast<uint32_t>(text.size()));
  const MemorySource source(b.Bytes());
  for (const EntryRecord& r : b.Records()) {
    // 0 returns before any data is read, and 400000 exceeds the 300000 bytes of the entry, where
    // both ReadEntryHead and substr stop at the end.
    for (size_t n : {size_t{0}, size_t{1}, size_t{4096}, size_t{60000}, size_t{400000}}) {
      EXPECT_EQ(ReadEntryHead(source, r, n), text.substr(0, n)) << r.hash << " " << n;
    }
  }
}

// The head of a compressed entry stops the inflation early: a stream that is broken after its
// first megabyte still gives its head, while reading it whole fails.
TEST(ReadEntryHead, InflatesNoMoreThanTheHead) {
  const std::string text = Text(4 << 20);
  std::string packed = testing::ZlibCompress(text, 0);  // stored deflate blocks: bytes in place
  // About 2 MiB of text stays intact, far beyond the 4096 bytes asked for. A block header of 0xFF
  // bytes has type 3, the reserved one, so a full read fails there.
  for (size_t i = packed.size() / 2; i < packed.size(); ++i) packed[i] = '\xFF';
  ArchiveBuilder b;
  b.AddCompressed(7, packed, static_cast<uint32_t>(text.size()));
  const MemorySource source(b.Bytes());
  const EntryRecord r = b.Records()[0];
  EXPECT_EQ(ReadEntryHead(source, r, 4096), text.substr(0, 4096));
  CountingSink sink;
  EXPECT_THROW(ReadEntryContent(source, r, sink), DecompressionError);
}

TEST(ReadEntryContent, AllBytesInBoundedPieces) {
  const std::string text = Text(3 << 20);
  ArchiveBuilder b;
  b.AddStored(1, text).AddCompressed(2, testing::ZlibCompress(text), static_cast<uint32_t>(text.size()));
  const MemorySource source(b.Bytes());
  for (const EntryRecord& r : b.Records()) {
    CountingSink sink;
    ReadEntryContent(source, r, sink);
    EXPECT_EQ(sink.bytes, text);
    EXPECT_LE(sink.largest, kCopyPieceSize);
  }
}

TEST(ReadEntryContent, DataPastTheEndOfTheArchiveIsAStreamReadError) {
  ArchiveBuilder b;
  b.AddRecord({1, 100, 50, 50}).AddRecord({2, 100, 500, 50});
  const MemorySource source(b.Bytes());
  for (const EntryRecord& r : b.Records()) {
    CountingSink sink;
    try {
      ReadEntryContent(source, r, sink);
      ADD_FAILURE() << r.hash;
    } catch (const Failure& f) {
      EXPECT_STREQ(f.what(), kStreamReadError);
    }
    // Asking for 16 bytes does not narrow the check: RequireData tests the entry's full length.
    EXPECT_THROW(ReadEntryHead(source, r, 16), Failure);
  }
}

}  // namespace
}  // namespace zond
