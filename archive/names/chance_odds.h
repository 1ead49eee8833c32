// The honest odds of names found by trying candidates against 32-bit hashes. C distinct
// candidates against U unknown hashes give E = C x U / 2^32 hits by chance; when a family of
// candidates (one method on one root, folder or pattern) hits H hashes, about E of them are
// wrong, so E / H is the share of its names that are likely wrong. A family is taken whole
// when that share is small and no family of its group (the same method in the same round)
// would show as many hits by chance; otherwise only its names whose entries' content agrees
// with their extension count, with the chance hits that could agree in place of E.
#pragma once

#include <cstdint>

namespace zond {

inline constexpr double kHashValues = 4294967296.0;  // 2^32

struct OddsLimits {
  // The largest share of a family's names that may be expected wrong for it to be taken.
  double share = 0.002;
  // The largest chance that some family of the group shows as many hits by chance alone.
  double by_chance = 0.01;
};

// C x U / 2^32.
double ExpectedChanceHits(uint64_t candidates, uint64_t unknown_hashes);

// The chance that a Poisson count of the given mean is at least `at_least`.
double PoissonTail(double mean, uint64_t at_least);

// Whether `hits` with `expected` chance hits among them may be taken, their family being one
// of `group` alike: the share expected / hits is within the limit, and `group` families would
// show `hits` or more by chance with at most the limit's chance.
bool OddsAllow(double expected, uint64_t hits, uint64_t group, const OddsLimits& limits);

}  // namespace zond
