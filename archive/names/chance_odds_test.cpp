// The odds of the harvest and the guess, and the fixed-size pieces that keep its memory bounded.
#include "archive/names/chance_odds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "archive/names/distinct_counter.h"
#include "archive/names/string_store.h"

namespace zond {
namespace {

TEST(ChanceOdds, ExpectedChanceHitsAndPoissonTails) {
  EXPECT_NEAR(ExpectedChanceHits(3010936384u, 5000), 3505.2, 0.1);
  const struct {
    double mean;
    uint64_t at_least;
    double tail;
  } cases[] = {
      {0.5, 0, 1.0},
      {0.5, 1, 1 - std::exp(-0.5)},
      {2, 2, 1 - 3 * std::exp(-2)},
      {20, 10, 0.99500},
      {0.001, 3, 1.6658e-10},
      {0.2, 100, 1.1143e-228},
  };
  EXPECT_EQ(PoissonTail(0, 1), 0.0);
  for (const auto& c : cases) {
    EXPECT_NEAR(PoissonTail(c.mean, c.at_least) / std::max(c.tail, 1e-300), 1.0, 1e-3)
        << c.mean << " " << c.at_least;
  }
}

TEST(ChanceOdds, AFamilyIsAllowedByItsShareAndByItsGroup) {
  const OddsLimits limits;  // share 0.002, by chance 0.01
  const struct {
    double expected;
    uint64_t hits, group;
    bool allowed;
  } cases[] = {
      {0.0, 0, 1, false},      // no hit
      {0.001, 1, 1, true},     // a share of 0.1%
      {0.003, 1, 1, false},    // 0.3%
      {0.19, 100, 1, true},    // 0.19%
      {0.19, 90, 1, false},    // 0.21%
      {0.0005, 1, 100, false},  // one of a hundred families this good shows one hit by chance 5% of the time
      {0.0005, 2, 100, true},
      {3505, 4000, 1, false},  // a wide guess: most hits are chance
  };
  for (const auto& c : cases)
    EXPECT_EQ(OddsAllow(c.expected, c.hits, c.group, limits), c.allowed) << c.expected << " " << c.hits;
}

// Exact while few; then within a few percent, in registers of a fixed size.
TEST(DistinctCounter, CountsWithinAFewPercentInAFixedSize) {
  static_assert(DistinctCounter::kRegisters == 16384 && DistinctCounter::kExact <= 4096);
  for (uint64_t n : {0ull, 1ull, 1000ull, 2048ull, 2049ull, 100000ull, 3000000ull}) {
    DistinctCounter a, b;
    for (uint64_t i = 0; i < n; ++i) {
      const uint32_t h = static_cast<uint32_t>(i * 2654435761u);
      (i % 2 ? a : b).Add(h);
      a.Add(h);  // twice: counted once
    }
    a.Merge(b);
    if (n <= DistinctCounter::kExact) {
      EXPECT_EQ(a.Estimate(), n);
    } else {
      EXPECT_NEAR(static_cast<double>(a.Estimate()), static_cast<double>(n), 0.03 * static_cast<double>(n)) << n;
    }
  }
}

TEST(StringStore, KeepsEachStringOnceWithItsMarksUpToItsBudget) {
  StringStore store(1000);
  EXPECT_EQ(store.Add("a/b.txt"), "a/b.txt");
  EXPECT_EQ(store.Add("a/b.txt", 1).data(), store.Add("a/b.txt").data());
  store.Add("c.txt");
  std::string last;
  for (int i = 0; !store.dropped(); ++i) last = std::string(store.Add("filler" + std::to_string(i)));
  EXPECT_TRUE(last.empty()) << "full: the string that did not fit is not kept";
  EXPECT_LE(store.size() * 48, 1000u);
  const StringStore::Kept kept = store.Sorted();
  EXPECT_EQ(kept.strings.front(), "a/b.txt");
  EXPECT_EQ(kept.marks.front(), 1);
  EXPECT_TRUE(std::is_sorted(kept.strings.begin(), kept.strings.end()));
  EXPECT_TRUE(store.Holds("c.txt"));
  EXPECT_FALSE(store.Holds("d.txt"));
}

}  // namespace
}  // namespace zond
