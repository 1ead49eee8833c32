#include "archive/names/chance_odds.h"

#include <algorithm>
#include <cmath>

namespace zond {

double ExpectedChanceHits(uint64_t candidates, uint64_t unknown_hashes) {
  return static_cast<double>(candidates) * static_cast<double>(unknown_hashes) / kHashValues;
}

double PoissonTail(double mean, uint64_t at_least) {
  if (at_least == 0) return 1;
  if (mean <= 0) return 0;
  const double k = static_cast<double>(at_least);
  if (mean >= k) {  // the tail is at least about a half: 1 - P(X < k) loses nothing
    double below = 0, term = std::exp(-mean);
    for (uint64_t i = 0; i < at_least; ++i, term *= mean / static_cast<double>(i)) below += term;
    return std::max(0.0, 1 - below);
  }
  // The tail's own terms from k on, falling faster than a geometric series of ratio mean / k.
  double sum = 0, term = std::exp(-mean + k * std::log(mean) - std::lgamma(k + 1));
  for (uint64_t i = at_least; term > sum * 1e-16 && i < at_least + 100000; ++i) {
    sum += term;
    term *= mean / static_cast<double>(i + 1);
  }
  return std::min(1.0, sum);
}

bool OddsAllow(double expected, uint64_t hits, uint64_t group, const OddsLimits& limits) {
  if (hits == 0) return false;
  if (expected > limits.share * static_cast<double>(hits)) return false;
  return static_cast<double>(group) * PoissonTail(expected, hits) <= limits.by_chance;
}

}  // namespace zond
