// For the archive fuzz targets: an upper bound of the work that unpacking one entry takes.
// Inflation makes at most about 1032 bytes out of one packed byte and entries may share their
// data, so a small archive can ask for terabytes; such runs are legitimate but useless when
// fuzzing, and the targets skip or stop them, so that a timeout is always a real hang.
#pragma once

#include <algorithm>
#include <cstdint>

#include "archive/unpack/parallel_unpack.h"

namespace zond::fuzzing {

inline constexpr uint64_t kWorkBudget = uint64_t{256} << 20;
// For the targets that unpack every entry more than once and compare (verify, the parallel
// unpacker): their point is the decisions, not long streams, which inflate_entry and
// fast_inflate take; a small budget keeps them at hundreds of inputs a second.
inline constexpr uint64_t kQuickWorkBudget = uint64_t{4} << 20;
inline constexpr uint64_t kMaxInflationRatio = 1100;

// Bytes inflated from a whole stream of `zsize` packed bytes, of which the archive holds what
// it holds.
inline uint64_t InflationBound(uint64_t zsize, uint64_t archive_size) {
  return (std::min(zsize, archive_size) + 1) * kMaxInflationRatio;
}

// Bytes copied or inflated for the entry. Data that the archive does not hold fails before
// anything is read, so a stored entry is bounded by the archive's size; a compressed one is
// inflated to the end of its stream (the trailer is checked), whatever its size, unless its
// size is 0, when nothing is read.
inline uint64_t EntryWorkBound(uint64_t size, uint64_t zsize, uint64_t archive_size) {
  if (size == zsize) return std::min(zsize, archive_size);
  return size == 0 ? 0 : InflationBound(zsize, archive_size);
}

// True when unpacking every entry of the table once stays within `budget`.
inline bool WithinWorkBudget(const RecordTable& table, uint64_t archive_size,
                             uint64_t budget = kWorkBudget) {
  uint64_t work = 0;
  for (const EntryRecord& r : table.records) work += EntryWorkBound(r.size, r.zsize, archive_size);
  return work <= budget;
}

}  // namespace zond::fuzzing
