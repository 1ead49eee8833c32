// Counts distinct hashes in a structure of fixed size (a HyperLogLog sketch of 2^14 one-byte
// registers, 16 KiB, about 1% off), however many are added: the harvest counts the candidates
// of every string in the data without keeping them. Sketches of several workers merge.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zond {

class DistinctCounter {
 public:
  void Add(uint32_t hash);
  void Merge(const DistinctCounter& other);
  uint64_t Estimate() const;

 private:
  static constexpr int kIndexBits = 14;
  std::array<uint8_t, size_t{1} << kIndexBits> registers_{};
};

}  // namespace zond
