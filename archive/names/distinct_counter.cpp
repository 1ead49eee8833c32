/*
 * Keeps hashes in a plain vector until too many distinct ones have come in, then moves them once
 * into a sketch and never goes back. Whether sketch_ is set decides the path in adding, merging
 * and estimating; exact_ stays empty from then on.
 */
#include "archive/names/distinct_counter.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace zond {
namespace {

// Must match kRegisters, which is 2 to this power: the top 14 bits index the registers.
constexpr int kIndexBits = 14;

// A 32-bit hash spread over 64 bits (the finaliser of splitmix64): the sketch needs its bits
// independent, which FNV's low and high bits are not quite.
uint64_t Spread(uint32_t hash) {
  uint64_t z = hash + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

void DistinctCounter::AddToSketch(uint32_t hash) {
  const uint64_t z = Spread(hash);
  const size_t index = z >> (64 - kIndexBits);
  // The bit set below the 50 remaining hash bits stops the count of zeros: the rank is at most 51
  // and fits a byte.
  const uint64_t rest = (z << kIndexBits) | (uint64_t{1} << (kIndexBits - 1));
  const uint8_t rank = static_cast<uint8_t>(std::countl_zero(rest) + 1);
  if (rank > (*sketch_)[index]) (*sketch_)[index] = rank;
}

void DistinctCounter::Spill() {
  sketch_ = std::make_unique<Registers>();
  sketch_->fill(0);
  for (uint32_t h : exact_) AddToSketch(h);
  exact_.clear();
  exact_.shrink_to_fit();
}

// Runs when exact_ reaches 4096, duplicates included. At most 2048 remain or the sketch takes
// over, so repeated hashes alone never cause a spill.
void DistinctCounter::Compact() {
  std::sort(exact_.begin(), exact_.end());
  exact_.erase(std::unique(exact_.begin(), exact_.end()), exact_.end());
  if (exact_.size() > kExact) Spill();
}

void DistinctCounter::Add(uint32_t hash) {
  if (sketch_) return AddToSketch(hash);
  exact_.push_back(hash);
  if (exact_.size() >= 2 * kExact) Compact();
}

void DistinctCounter::Merge(const DistinctCounter& other) {
  if (!sketch_ && !other.sketch_) {
    for (uint32_t h : other.exact_) Add(h);
    return;
  }
  if (!sketch_) Spill();
  if (other.sketch_) {
    // The larger rank in each register gives the sketch that adding both sets to one counter would
    // have given.
    for (size_t i = 0; i < kRegisters; ++i) (*sketch_)[i] = std::max((*sketch_)[i], (*other.sketch_)[i]);
  } else {
    for (uint32_t h : other.exact_) AddToSketch(h);
  }
}

uint64_t DistinctCounter::Estimate() const {
  if (!sketch_) {
    // Sorts a copy: exact_ may still hold duplicates, and this method is const.
    std::vector<uint32_t> hashes = exact_;
    std::sort(hashes.begin(), hashes.end());
    return static_cast<uint64_t>(std::unique(hashes.begin(), hashes.end()) - hashes.begin());
  }
  const double m = static_cast<double>(kRegisters);
  double sum = 0;
  size_t zeros = 0;
  for (uint8_t r : *sketch_) {
    sum += std::ldexp(1.0, -r);
    zeros += r == 0;
  }
  const double raw = 0.7213 / (1 + 1.079 / m) * m * m / sum;
  // Few hashes: linear counting of the empty registers is the better estimate.
  if (raw <= 2.5 * m && zeros > 0) return static_cast<uint64_t>(std::llround(m * std::log(m / static_cast<double>(zeros))));
  return static_cast<uint64_t>(std::llround(raw));
}

}  // namespace zond
