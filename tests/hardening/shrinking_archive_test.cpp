// An archive that shrinks in the middle of an entry, after the entry's data was found to be
// there: the read that comes up short must fail the entry with "Stream read error" and leave
// neither a partial file nor a temporary one, and an existing file as it was. A run cannot
// pause inside an entry, so the entry writer is driven directly over a source that shrinks.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "archive/output/entry_writer.h"
#include "archive/testing/zlib_fixtures.h"
#include "platform/failure.h"
#include "platform/testing/test_folder.h"
#include "tests/hardening/folder_snapshot.h"

namespace zond::testing {
namespace {

// Holds `bytes`, but after its first read the file has shrunk to where that read ended.
class ShrinkingSource : public ByteSource {
 public:
  explicit ShrinkingSource(std::string bytes) : whole_(std::move(bytes)) {}
  uint64_t Size() const override { return whole_.Size(); }  // as it was when asked first
  size_t ReadAt(uint64_t pos, void* buffer, size_t n) const override {
    if (reads_++ > 0 && pos >= end_of_first_read_) return 0;
    const size_t got = whole_.ReadAt(pos, buffer, n);
    if (end_of_first_read_ == 0) end_of_first_read_ = pos + got;
    return got;
  }

 private:
  MemorySource whole_;
  mutable std::atomic<int> reads_{0};
  mutable uint64_t end_of_first_read_ = 0;
};

class ShrinkingArchiveTest : public ::testing::TestWithParam<bool> {};

TEST_P(ShrinkingArchiveTest, ShortReadInsideAnEntryLeavesNothingBehind) {
  const bool compressed = GetParam();
  // Several copy pieces (stored) or input blocks (compressed) long.
  const std::string content = IncompressibleBytes(size_t{3} << 20, 5);
  const std::string data = compressed ? ZlibCompress(content, 1) : content;
  const EntryRecord record{0x1234, 0, static_cast<uint32_t>(content.size()),
                           static_cast<uint32_t>(data.size())};
  ASSERT_EQ(IsStored(record), !compressed);
  const ShrinkingSource archive(data);
  TestFolder folder;
  const std::string output = folder.Write("entry.bin", "as an earlier run left it");

  std::string failure;
  try {
    WriteEntry(archive, record, output);
  } catch (const Failure& f) {
    failure = f.what();
  }

  EXPECT_EQ(failure, kStreamReadError);
  const FolderSnapshot after = FolderSnapshot::Take(folder.path());
  ASSERT_EQ(after.items.size(), 1u) << "a temporary file was left behind";
  EXPECT_EQ(after.items.begin()->first, "entry.bin");
  EXPECT_EQ(after.items.begin()->second, "as an earlier run left it");
}

INSTANTIATE_TEST_SUITE_P(StoredAndCompressed, ShrinkingArchiveTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Compressed" : "Stored"; });

}  // namespace
}  // namespace zond::testing
