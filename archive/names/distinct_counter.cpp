#include "archive/names/distinct_counter.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace zond {
namespace {

// A 32-bit hash spread over 64 bits (the finaliser of splitmix64): the sketch needs its bits
// independent, which FNV's low and high bits are not quite.
uint64_t Spread(uint32_t hash) {
  uint64_t z = hash + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

void DistinctCounter::Add(uint32_t hash) {
  const uint64_t z = Spread(hash);
  const size_t index = z >> (64 - kIndexBits);
  const uint64_t rest = (z << kIndexBits) | (uint64_t{1} << (kIndexBits - 1));
  const uint8_t rank = static_cast<uint8_t>(std::countl_zero(rest) + 1);
  if (rank > registers_[index]) registers_[index] = rank;
}

void DistinctCounter::Merge(const DistinctCounter& other) {
  for (size_t i = 0; i < registers_.size(); ++i) registers_[i] = std::max(registers_[i], other.registers_[i]);
}

uint64_t DistinctCounter::Estimate() const {
  const double m = static_cast<double>(registers_.size());
  double sum = 0;
  size_t zeros = 0;
  for (uint8_t r : registers_) {
    sum += std::ldexp(1.0, -r);
    zeros += r == 0;
  }
  const double raw = 0.7213 / (1 + 1.079 / m) * m * m / sum;
  // Few hashes: linear counting of the empty registers is the better estimate.
  if (raw <= 2.5 * m && zeros > 0) return static_cast<uint64_t>(std::llround(m * std::log(m / static_cast<double>(zeros))));
  return static_cast<uint64_t>(std::llround(raw));
}

}  // namespace zond
