/*
 * Checks positioned reads from memory and from a file, and sequential reads over one region of a
 * source. Stream contents are compared by draining the stream from its current position, and
 * failures are caught and compared by their message text.
 */
#include "archive/format/byte_source.h"

#include <gtest/gtest.h>

#include "platform/failure.h"
#include "platform/testing/test_folder.h"

namespace zond {
namespace {

std::string ReadAll(ReadStream& stream, size_t piece) {
  std::string out;
  std::string buffer(piece, '\0');
  while (size_t got = stream.Read(buffer.data(), piece)) out.append(buffer.data(), got);
  return out;
}

TEST(MemorySource, ReadsAtPositionsAndStopsAtItsEnd) {
  MemorySource source("0123456789");
  char buffer[8] = {};
  EXPECT_EQ(source.Size(), 10u);
  EXPECT_EQ(source.ReadAt(7, buffer, 8), 3u);
  EXPECT_EQ(std::string(buffer, 3), "789");
  EXPECT_EQ(source.ReadAt(10, buffer, 8), 0u);
  // The position is compared with the size before any subtraction, so a far one gives 0 bytes, not
  // a wrapped count.
  EXPECT_EQ(source.ReadAt(uint64_t{1} << 40, buffer, 8), 0u);
}

TEST(ReadStream, DeliversExactlyItsRegion) {
  MemorySource source("..region..");
  ReadStream stream(source, 2, 6);
  // Pieces of 4 over 6 bytes: the reads return 4, 2 and then 0, which ends the loop.
  EXPECT_EQ(ReadAll(stream, 4), "region");
  EXPECT_EQ(stream.Position(), 6u);
  stream.Seek(3);
  EXPECT_EQ(ReadAll(stream, 100), "ion");
}

TEST(ReadStream, SourceEndingInsideTheRegionIsAStreamReadError) {
  MemorySource source("0123456789");
  // The region claims bytes 8 to 12 but the source ends at 10, so only 2 of the 5 arrive.
  ReadStream stream(source, 8, 5);
  char buffer[5];
  try {
    stream.Read(buffer, 5);
    ADD_FAILURE() << "no failure";
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(), "Stream read error");
  }
}

TEST(FileSource, ReadsAFileAndFailsToOpenAMissingOne) {
  testing::TestFolder folder;
  const std::string path = folder / "a.zond";
  testing::WriteFileBytes(path, "file bytes");
  {
    FileSource source(path);
    char buffer[5];
    EXPECT_EQ(source.Size(), 10u);
    EXPECT_EQ(source.ReadAt(5, buffer, 5), 5u);
    EXPECT_EQ(std::string(buffer, 5), "bytes");
  }
  try {
    FileSource missing(folder / "missing.zond");
    ADD_FAILURE() << "opened";
  } catch (const Failure& f) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(std::string(f.what()).rfind("Cannot open file \"" + folder.path(), 0), 0u) << f.what();
  }
}

}  // namespace
}  // namespace zond
