#include "namebase/hash_index.h"

#include <algorithm>

#include "platform/work_pauses.h"

namespace zond {

void HashIndex::Reserve(size_t records) {
  // Line numbers are 32-bit, so 2^32 slots hold any name base.
  int bits = 4;
  while (bits < 32 && (uint64_t{1} << bits) < 2 * uint64_t{records}) ++bits;
  const auto size = static_cast<size_t>(uint64_t{1} << bits);
  slots_.clear();
  slots_.reserve(size);
  // A run of slots at a time: a table of a hundred megabytes is never cleared in one go.
  constexpr size_t kSlotsPerStep = 64;
  platform::PacedSteps steps;
  while (slots_.size() < size) {
    slots_.resize(std::min(size, slots_.size() + kSlotsPerStep));
    steps.Step();
  }
  mask_ = size - 1;
  shift_ = 32 - bits;
}

// Fibonacci hashing spreads hashes that differ only in their high bits over the table too.
size_t HashIndex::Home(uint32_t hash) const {
  return static_cast<uint32_t>(hash * 2654435769u) >> shift_;
}

void HashIndex::Insert(uint32_t hash, uint32_t line) {
  for (size_t i = Home(hash);; i = (i + 1) & mask_) {
    Slot& slot = slots_[i];
    if (slot.line_plus_one == 0) {
      slot = {hash, line + 1};
      return;
    }
    if (slot.hash == hash) return;  // an earlier line holds it
  }
}

std::optional<uint32_t> HashIndex::Find(uint32_t hash) const {
  if (slots_.empty()) return std::nullopt;
  for (size_t i = Home(hash);; i = (i + 1) & mask_) {
    const Slot& slot = slots_[i];
    if (slot.line_plus_one == 0) return std::nullopt;
    if (slot.hash == hash) return slot.line_plus_one - 1;
  }
}

}  // namespace zond
