// HashIndex: from an entry hash to the lowest name base line that holds it. One flat table
// with open addressing (linear probing, at most half full), so a lookup touches one or two
// cache lines and a million lines cost one allocation to build and to free. The table is a
// large buffer (platform/large_memory.h), cleared and given back in pieces with the thread's
// pauses between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/large_memory.h"

namespace zond {

class HashIndex {
 public:
  // Sizes the table for up to `records` insertions; call once, before Insert. PacedSteps while
  // the table is cleared.
  void Reserve(size_t records);
  // Records `line` for `hash` unless the hash already has a line: offered in ascending line
  // order, the lowest line wins. REQUIRES: Reserve was called for at least this many records.
  void Insert(uint32_t hash, uint32_t line);
  std::optional<uint32_t> Find(uint32_t hash) const;

 private:
  struct Slot {
    uint32_t hash = 0;
    uint32_t line_plus_one = 0;  // 0: empty
  };
  size_t Home(uint32_t hash) const;

  platform::LargeVector<Slot> slots_;
  size_t mask_ = 0;
  int shift_ = 32;
};

}  // namespace zond
