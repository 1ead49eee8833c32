// The hashes a discovery looks for, asked billions of times: a bit table with one bit per
// hash value's mixed top bits, at most 1/64 of them set, answers most questions with one load
// that stays in the cache; only a hash whose bit is set is looked up in an open-addressing
// table of the hashes themselves. Built once, then read by every worker without locks.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace zond {

class SoughtHashes {
 public:
  SoughtHashes() = default;
  // Hash i of `hashes` is found as i; a hash given twice is found as its first place.
  explicit SoughtHashes(const std::vector<uint32_t>& hashes);

  bool MayHold(uint32_t hash) const {
    const uint32_t m = Mixed(hash) >> bit_shift_;
    return (bits_[m >> 6] >> (m & 63)) & 1;
  }
  std::optional<uint32_t> Find(uint32_t hash) const {
    if (!MayHold(hash)) return std::nullopt;
    for (size_t s = Mixed(hash) >> slot_shift_;; s = (s + 1) & slot_mask_) {
      if (slots_[s].place_plus_one == 0) return std::nullopt;
      if (slots_[s].hash == hash) return slots_[s].place_plus_one - 1;
    }
  }
  size_t size() const { return size_; }

 private:
  static uint32_t Mixed(uint32_t hash) { return hash * 0x9E3779B1u; }
  struct Slot {
    uint32_t hash = 0;
    uint32_t place_plus_one = 0;  // 0: empty
  };
  std::vector<uint64_t> bits_ = std::vector<uint64_t>(1);
  int bit_shift_ = 31;
  std::vector<Slot> slots_ = std::vector<Slot>(1);
  size_t slot_mask_ = 0;
  int slot_shift_ = 31;
  size_t size_ = 0;
};

}  // namespace zond
