// Counts distinct hashes in a structure of fixed size, however many are added: exactly while
// they are few (up to kExact kept), then in a HyperLogLog sketch of 2^14 one-byte registers
// (16 KiB, about 1% off). The harvest counts the candidates of every string in the data
// without keeping them. Counters of several workers merge.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zond {

class DistinctCounter {
 public:
  static constexpr size_t kExact = 2048;
  static constexpr size_t kRegisters = size_t{1} << 14;

  void Add(uint32_t hash);
  void Merge(const DistinctCounter& other);
  uint64_t Estimate() const;

 private:
  using Registers = std::array<uint8_t, kRegisters>;
  void AddToSketch(uint32_t hash);
  void Compact();  // the exact hashes sorted and made distinct; spilled when too many
  void Spill();

  std::vector<uint32_t> exact_;          // while no sketch; at most 2 x kExact
  std::unique_ptr<Registers> sketch_;
};

}  // namespace zond
