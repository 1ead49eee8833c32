#include "archive/names/sought_hashes.h"

#include <algorithm>

namespace zond {
namespace {

// The smallest power of two, as its exponent, that is at least `n` (at least 2^1).
int Log2Ceil(size_t n) {
  int k = 1;
  while ((size_t{1} << k) < n) ++k;
  return k;
}

}  // namespace

SoughtHashes::SoughtHashes(const std::vector<uint32_t>& hashes) : size_(hashes.size()) {
  // 64 bits a hash (2^27 bits, 16 MiB, at most), and a table at most half full.
  const int bit_log = std::min(27, std::max(12, Log2Ceil(hashes.size()) + 6));
  bits_.assign((size_t{1} << bit_log) / 64, 0);
  bit_shift_ = 32 - bit_log;
  const int slot_log = std::min(31, Log2Ceil(2 * hashes.size() + 1));
  slots_.assign(size_t{1} << slot_log, Slot{});
  slot_mask_ = slots_.size() - 1;
  slot_shift_ = 32 - slot_log;
  for (uint32_t place = 0; place < hashes.size(); ++place) {
    const uint32_t hash = hashes[place];
    const uint32_t m = Mixed(hash) >> bit_shift_;
    bits_[m >> 6] |= uint64_t{1} << (m & 63);
    size_t s = Mixed(hash) >> slot_shift_;
    while (slots_[s].place_plus_one != 0 && slots_[s].hash != hash) s = (s + 1) & slot_mask_;
    if (slots_[s].place_plus_one == 0) slots_[s] = {hash, place + 1};
  }
}

}  // namespace zond
