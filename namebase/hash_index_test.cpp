#include "namebase/hash_index.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace zond {
namespace {

// Hashes that are multiples of a large power of two land on few home slots, so the probe
// chains grow long and wrap around the table's end: the index must still agree with a map
// that keeps the first line of each hash.
TEST(HashIndex, AgreesWithTheFirstLineOfEachHashUnderCrowding) {
  const struct {
    const char* name;
    uint32_t step;  // 0: random hashes
  } cases[] = {{"random", 0}, {"clustered", 1u << 20}, {"sequential", 1}};
  for (const auto& c : cases) {
    std::mt19937 random(7);
    HashIndex index;
    std::map<uint32_t, uint32_t> first_line;
    constexpr uint32_t kLines = 5000;
    index.Reserve(kLines);
    for (uint32_t line = 0; line < kLines; ++line) {
      // Every hash comes about twice, so later lines must lose to earlier ones.
      const uint32_t n = random() % (kLines / 2);
      const uint32_t hash = c.step == 0 ? static_cast<uint32_t>(random()) | 1 : n * c.step;
      index.Insert(hash, line);
      first_line.emplace(hash, line);
    }
    for (const auto& [hash, line] : first_line) {
      EXPECT_EQ(index.Find(hash), line) << c.name << " hash " << hash;
    }
    EXPECT_EQ(index.Find(0xFFFFFFFFu), std::nullopt) << c.name;
  }
}

TEST(HashIndex, EmptyIndexFindsNothing) {
  HashIndex never_reserved;
  EXPECT_EQ(never_reserved.Find(0), std::nullopt);
  HashIndex reserved_for_none;
  reserved_for_none.Reserve(0);
  EXPECT_EQ(reserved_for_none.Find(0), std::nullopt);
}

}  // namespace
}  // namespace zond
