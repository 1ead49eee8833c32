/*
 * Keeps one copy of each distinct string in the shard its hash picks, under that shard's lock,
 * while one budget with its own lock covers all shards. Sorted and size visit the shards one at a
 * time, so they give a single consistent picture only once adding has ended.
 */
#include "archive/names/string_store.h"

#include <algorithm>
#include <functional>

namespace zond {

StringStore::Shard& StringStore::ShardOf(std::string_view s) const {
  return shards_[std::hash<std::string_view>{}(s) % kShards];
}

std::string_view StringStore::Add(std::string_view s, uint8_t marks) {
  Shard& shard = ShardOf(s);
  std::lock_guard<std::mutex> lock(shard.mutex);
  // A known string costs no budget, so its marks still grow when the store is full.
  if (const auto it = shard.strings.find(s); it != shard.strings.end()) {
    it->second |= marks;
    return it->first;
  }
  {
    // Test and charge share one lock, so two shards cannot both take the last room.
    std::lock_guard<std::mutex> budget(budget_mutex_);
    if (used_ + s.size() + kCostPerString > budget_) {
      dropped_ = true;
      return {};
    }
    used_ += s.size() + kCostPerString;
  }
  // The map's key must view the kept copy, not the caller's bytes.
  const std::string_view kept = shard.copies.emplace_back(s);
  shard.strings.emplace(kept, marks);
  return kept;
}

bool StringStore::Holds(std::string_view s) const {
  const Shard& shard = ShardOf(s);
  std::lock_guard<std::mutex> lock(shard.mutex);
  return shard.strings.count(s) > 0;
}

StringStore::Kept StringStore::Sorted() const {
  std::vector<std::pair<std::string_view, uint8_t>> all;
  for (const Shard& shard : shards_) {
    std::lock_guard<std::mutex> lock(shard.mutex);
    all.insert(all.end(), shard.strings.begin(), shard.strings.end());
  }
  std::sort(all.begin(), all.end());
  Kept kept;
  for (const auto& [s, marks] : all) {
    kept.strings.push_back(s);
    kept.marks.push_back(marks);
  }
  return kept;
}

size_t StringStore::size() const {
  size_t n = 0;
  for (const Shard& shard : shards_) {
    std::lock_guard<std::mutex> lock(shard.mutex);
    n += shard.strings.size();
  }
  return n;
}

}  // namespace zond
