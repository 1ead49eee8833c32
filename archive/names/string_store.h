// The distinct strings that the data of a harvest holds, kept for the rounds after the reading
// up to a fixed number of bytes: workers add to it at once (it is split in shards by hash,
// each with its own lock), and a string once added stays where it is, so views of it stay
// valid; each carries marks, the union of those it was added with. Full, it drops what comes
// and says so; Sorted() gives a fixed order whatever the order of adding.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zond {

class StringStore {
 public:
  explicit StringStore(size_t byte_budget) : budget_(byte_budget) {}
  StringStore(const StringStore&) = delete;
  StringStore& operator=(const StringStore&) = delete;

  // The kept copy of `s`, added when new and there is room (its marks joined by `marks`); an
  // empty view when full.
  std::string_view Add(std::string_view s, uint8_t marks = 0);
  bool Holds(std::string_view s) const;
  struct Kept {
    std::vector<std::string_view> strings;  // in ascending byte order
    std::vector<uint8_t> marks;             // of each
  };
  Kept Sorted() const;
  size_t size() const;
  bool dropped() const { return dropped_; }

 private:
  static constexpr size_t kShards = 64;
  static constexpr size_t kCostPerString = 48;  // the set's node and the copy's overhead
  struct Shard {
    mutable std::mutex mutex;
    std::unordered_map<std::string_view, uint8_t> strings;
    std::deque<std::string> copies;
  };
  Shard& ShardOf(std::string_view s) const;

  mutable std::array<Shard, kShards> shards_;
  const size_t budget_;
  std::mutex budget_mutex_;
  size_t used_ = 0;
  bool dropped_ = false;
};

}  // namespace zond
