/*
 * Checks random access to a compressed entry by comparing what is read with known content, both
 * with zlib alone and with the fast inflater allowed to go first. A Fixture puts the packed stream
 * behind a source that counts the bytes read, which shows how much input was inflated again, and
 * that can shrink like a truncated archive. gtest builds a new test object for each test, so the
 * shared stores in memory_ start empty every time.
 */
#include "archive/access/inflated_entry.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "archive/testing/zlib_fixtures.h"

namespace zond {
namespace {

using testing::CompressibleBytes;
using testing::FailureOf;
using testing::IncompressibleBytes;
using testing::ZlibCompress;

// A memory source that counts the bytes read from it and may be cut shorter later.
class CountingSource : public ByteSource {
 public:
  // size_ is taken from the member bytes_, not from the moved-from parameter, so bytes_ must stay
  // declared before size_.
  explicit CountingSource(std::string bytes) : bytes_(std::move(bytes)), size_(bytes_.size()) {}
  uint64_t Size() const override { return size_; }
  size_t ReadAt(uint64_t pos, void* buffer, size_t n) const override {
    if (pos >= size_) return 0;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(n, size_ - pos));
    std::memcpy(buffer, bytes_.data() + pos, count);
    read_ += count;
    return count;
  }
  void CutTo(uint64_t size) { size_ = size; }
  uint64_t read() const { return read_; }

 private:
  std::string bytes_;
  std::atomic<uint64_t> size_;
  mutable std::atomic<uint64_t> read_{0};
};

// Content that inflates slowly enough to need access points: text-like with random parts.
std::string MixedBytes(size_t n, uint32_t seed) {
  std::string bytes = CompressibleBytes(n, seed);
  const std::string noise = IncompressibleBytes(n / 8, seed + 1);
  // Puts 4096 random bytes at the start of each 64 KiB: i moves by 8192 and the target by 8 times
  // that. Equal lengths are swapped, so the size stays n.
  for (size_t i = 0; i + 4096 <= noise.size(); i += 8192) bytes.replace(i * 8, 4096, noise, i, 4096);
  return bytes;
}

struct Fixture {
  Fixture(const std::string& packed_bytes, uint32_t size, bool fast,
          InflationMemory& memory)
      : source(packed_bytes), entry({&source, 0, packed_bytes.size()}, size, memory, fast) {}
  // Declared before entry, which keeps a pointer to it: the source must be built first and
  // destroyed last.
  CountingSource source;
  InflatedEntry entry;
};

// Shrinks the string to the count Read returns, so a read across the end compares equal to substr,
// which clips the same way. Failures pass through as exceptions.
std::string ReadRange(InflatedEntry& entry, uint64_t offset, size_t n) {
  std::string out(n, '\0');
  out.resize(entry.Read(offset, out.data(), n));
  return out;
}

class InflatedEntryTest : public ::testing::TestWithParam<bool> {
 protected:
  bool fast() const { return GetParam(); }
  InflationMemory memory_;
};

TEST_P(InflatedEntryTest, RandomReadsEqualTheContent) {
  // 21 MiB is 168 pieces and passes five access points, at 4, 8, 12, 16 and 20 MiB, so reads can
  // start from points and idle cursors as well as from the start.
  const std::string content = MixedBytes(21 << 20, 3);
  Fixture f(ZlibCompress(content), static_cast<uint32_t>(content.size()), fast(), memory_);
  std::mt19937 random(7);
  for (int i = 0; i < 200; ++i) {
    const uint64_t offset = random() % content.size();
    // Up to 300000 bytes touch as many as four pieces of 131072, which exercises the joins between
    // pieces.
    const size_t n = 1 + random() % 300000;
    const std::string got = ReadRange(f.entry, offset, n);
    ASSERT_EQ(got, content.substr(offset, n)) << "at " << offset;
  }
  EXPECT_EQ(ReadRange(f.entry, content.size(), 10), "");
  EXPECT_EQ(ReadRange(f.entry, content.size() - 3, 10), content.substr(content.size() - 3));
}

TEST_P(InflatedEntryTest, ASequentialReaderInflatesOnce) {
  const std::string content = MixedBytes(12 << 20, 4);
  const std::string packed = ZlibCompress(content);
  Fixture f(packed, static_cast<uint32_t>(content.size()), fast(), memory_);
  std::string all;
  // 32 reads share one piece. The cursor left at a piece's end is taken up for the next piece; a
  // restart from anywhere earlier would read packed bytes twice and break the bound below.
  for (uint64_t at = 0; at < content.size(); at += 4096) all += ReadRange(f.entry, at, 4096);
  EXPECT_EQ(all, content);
  // Every packed byte once, give or take the last input block.
  EXPECT_LE(f.source.read(), packed.size() + kInputBlockSize);
}

TEST_P(InflatedEntryTest, ALaterReadStartsFromTheNearestAccessPoint) {
  const std::string content = MixedBytes(40 << 20, 5);
  const std::string packed = ZlibCompress(content);
  // A piece costs its bytes plus the InflatedPiece struct, so this budget holds just one full
  // piece.
  InflationMemory small_cache(kPieceSize * 2);  // no piece of the first pass stays
  Fixture f(packed, static_cast<uint32_t>(content.size()), fast(), small_cache);
  ASSERT_EQ(ReadRange(f.entry, content.size() - 4096, 4096), content.substr(content.size() - 4096));
  const uint64_t first_pass = f.source.read();
  EXPECT_GE(first_pass, packed.size() - kInputBlockSize);
  // 5 MiB should resume from the point at 4 MiB, 33 MiB from the one at 32, and the last 4096
  // bytes from the one at 36.
  for (const uint64_t offset : {uint64_t{5} << 20, uint64_t{33} << 20, uint64_t{content.size()} - 4096}) {
    const uint64_t before = f.source.read();
    ASSERT_EQ(ReadRange(f.entry, offset, 4096), content.substr(offset, 4096));
    // At most one interval of 4 MiB of 40: far less than a quarter of the stream.
    EXPECT_LT(f.source.read() - before, packed.size() / 4) << offset;
  }
}

// Damaged data: zlib's bytes up to where it fails are readable, every read that reaches
// that place fails there, again and again.
TEST_P(InflatedEntryTest, DamagedDataFailsAtZlibsPlace) {
  const std::string content = MixedBytes(9 << 20, 6);
  std::string packed = ZlibCompress(content);
  for (size_t i = packed.size() / 2; i < packed.size() / 2 + 64; ++i) packed[i] = '\x55';
  const std::string good = testing::ZlibInflatablePrefix(packed);
  // Makes sure the overwritten bytes really cut the output short; otherwise there would be no
  // damage inside the data to look for.
  ASSERT_LT(good.size(), content.size());
  Fixture f(packed, static_cast<uint32_t>(content.size()), fast(), memory_);
  const uint64_t at = good.size();
  EXPECT_EQ(ReadRange(f.entry, 0, 4096), good.substr(0, 4096));
  // The first pass finds the damage by inflating, the second is answered from what the entry
  // remembered. The range starts at the 4 KiB boundary at or below the damaged byte, so it always
  // includes it.
  for (int pass = 0; pass < 2; ++pass) {
    try {
      ReadRange(f.entry, at - at % 4096, 8192);
      ADD_FAILURE() << "no failure";
    } catch (const DamagedData& damage) {
      EXPECT_EQ(damage.at(), at);
      EXPECT_STREQ(damage.what(), "Data error");
      EXPECT_FALSE(damage.detail().empty());
    }
  }
  EXPECT_EQ(ReadRange(f.entry, at - 100, 100), good.substr(at - 100));
  EXPECT_EQ(FailureOf([&] { ReadRange(f.entry, content.size() - 1, 1); }), "Data error");
}

struct EndCase {
  const char* name;
  std::string packed;
  uint32_t size;
  std::string content;   // what the entry's first `size` bytes are
  uint64_t damaged_at;   // UINT64_MAX: the whole entry reads
  const char* message;
};

std::vector<EndCase> EndCases() {
  const std::string content = CompressibleBytes(300000, 8);
  const std::string packed = ZlibCompress(content);
  std::string bad_trailer = packed;
  // The last four bytes of a zlib stream are its Adler-32 check value, so all 300000 bytes still
  // inflate and only the check fails. The damage is then put at the last byte, 299999.
  bad_trailer.back() ^= 1;
  const std::string longer = ZlibCompress(content + std::string(5000, 'x'));
  const std::string far_longer = testing::ZlibCompressZeros(uint64_t{3} << 20);
  // Drops just the four-byte check value: the data is complete, and the missing trailer is
  // accepted.
  std::string cut = packed.substr(0, packed.size() - 4);
  return {
      {"plain", packed, 300000, content, UINT64_MAX, ""},
      {"wrong_check_value", bad_trailer, 300000, content, 299999, "Data error"},
      {"stream_shorter_than_size", packed, 300100, content, 300000, "Data error"},
      {"stream_longer_than_size", longer, 300000, content, UINT64_MAX, ""},
      {"stream_going_on_past_the_search", far_longer, 1000, std::string(1000, '\0'), UINT64_MAX, ""},
      {"packed_bytes_end_before_the_check_value", cut, 300000, content, UINT64_MAX, ""},
      {"preset_dictionary", testing::ZlibCompressWithDictionary(content, "dict"), 300000, content, 0,
       "Need dictionary"},
  };
}

TEST_P(InflatedEntryTest, TheEndIsJudgedAsTheUnpackerJudgesIt) {
  for (const EndCase& c : EndCases()) {
    SCOPED_TRACE(c.name);
    // Each entry takes a new id from memory_ and its destructor forgets everything kept under it,
    // so no case sees another's pieces.
    Fixture f(c.packed, c.size, fast(), memory_);
    std::string all;
    std::string failure;
    try {
      // A read that reaches the damage throws without adding anything to all, so all is compared
      // only when the whole entry reads.
      for (uint64_t at = 0; at < c.size; at += 65536) all += ReadRange(f.entry, at, 65536);
    } catch (const DamagedData& damage) {
      failure = damage.what();
      EXPECT_EQ(damage.at(), c.damaged_at);
    }
    EXPECT_EQ(failure, c.message);
    if (c.damaged_at == UINT64_MAX) {
      // Damage at 0 leaves no bytes before it to read, and subtracting 10 from it would wrap
      // around.
      EXPECT_EQ(all, c.content);
    } else if (c.damaged_at > 0) {
      EXPECT_EQ(ReadRange(f.entry, c.damaged_at - 10, 10), c.content.substr(c.damaged_at - 10, 10));
    }
  }
}

TEST_P(InflatedEntryTest, AnArchiveCutShortFailsEachReadAndIsNotRemembered) {
  const std::string content = IncompressibleBytes(3 << 20, 9);
  // Random bytes hardly compress, so half the packed stream holds the first piece but falls far
  // short of the last.
  const std::string packed = ZlibCompress(content, 1);
  Fixture f(packed, static_cast<uint32_t>(content.size()), fast(), memory_);
  f.source.CutTo(packed.size() / 2);
  EXPECT_EQ(ReadRange(f.entry, 0, 4096), content.substr(0, 4096));
  EXPECT_EQ(FailureOf([&] { ReadRange(f.entry, content.size() - 4096, 4096); }), "Stream read error");
  EXPECT_EQ(FailureOf([&] { ReadRange(f.entry, content.size() - 4096, 4096); }), "Stream read error");
  // The failed reads recorded no damage, and the cursors they used were dropped with the
  // exception. An entry of 3 MiB has no access points, so this read inflates again from the start.
  f.source.CutTo(packed.size());
  EXPECT_EQ(ReadRange(f.entry, content.size() - 4096, 4096), content.substr(content.size() - 4096));
}

TEST_P(InflatedEntryTest, ManyReadersOnManyThreads) {
  std::vector<std::string> contents;
  std::vector<std::unique_ptr<Fixture>> entries;
  for (uint32_t i = 0; i < 4; ++i) {
    contents.push_back(MixedBytes((6 + i) << 20, 20 + i));
    // Held by pointer because a Fixture can be neither copied nor moved, which a growing vector
    // would need.
    entries.push_back(std::make_unique<Fixture>(ZlibCompress(contents.back()),
                                                static_cast<uint32_t>(contents.back().size()),
                                                fast(), memory_));
  }
  // The threads only count mismatches, and the total is checked once they have all joined.
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 8; ++t) {
    readers.emplace_back([&, t] {
      std::mt19937 random(100 + t);
      for (int i = 0; i < 60; ++i) {
        const size_t e = random() % entries.size();
        const uint64_t offset = random() % contents[e].size();
        if (ReadRange(entries[e]->entry, offset, 70000) != contents[e].substr(offset, 70000)) ++wrong;
      }
    });
  }
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_P(InflatedEntryTest, MemoryStaysWithinItsBudgets) {
  // Put keeps the newest value even when it alone exceeds the budget, so the bounds below hold
  // only while each single value fits its store.
  InflationMemory memory(size_t{2} << 20, size_t{1} << 20, size_t{1} << 20);
  const std::string content = MixedBytes(64 << 20, 11);
  Fixture f(ZlibCompress(content), static_cast<uint32_t>(content.size()), fast(), memory);
  // Going from one read to the next passes 24 pieces, of which only the last nine are offered to
  // the cache: the target and the eight before it.
  for (uint64_t at = 0; at < content.size(); at += 3 << 20) ASSERT_EQ(ReadRange(f.entry, at, 4096), content.substr(at, 4096));
  EXPECT_LE(memory.pieces.held(), size_t{2} << 20);
  EXPECT_LE(memory.points.held(), size_t{1} << 20);
  EXPECT_LE(memory.cursors.held(), size_t{1} << 20);
}

// In a build without the fast inflater the InflatedEntry constructor clears the flag, so both
// variants then run zlib.
INSTANTIATE_TEST_SUITE_P(Inflaters, InflatedEntryTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "FastFirst" : "ZlibOnly";
                         });

}  // namespace
}  // namespace zond
