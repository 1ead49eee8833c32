// Which entries of an unpack must be written by one worker, in table order, so that the
// output tree does not depend on the number of workers: entries whose output names collide
// on a file system that ignores case, or where one entry's file stands where another needs a
// folder. Pure computation on names; nothing here touches the disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zond {

// The key under which two output names name the same file on a file system that ignores
// case: ASCII folded, both separators alike ('/'), empty components dropped.
std::string CollisionKey(const std::string& name);

// Union-find over 0..n-1 in which the lowest member stays the root of its set.
class DisjointSets {
 public:
  explicit DisjointSets(size_t n);
  uint32_t Find(uint32_t x);
  void Join(uint32_t a, uint32_t b);

 private:
  std::vector<uint32_t> parent_;
};

// Groups the names (by index) whose outputs collide: the same key, or one name's file
// standing where another name needs a folder. Each group lists its indexes in ascending
// order; the groups come in the order of their first index.
std::vector<std::vector<uint32_t>> CollisionGroups(const std::vector<std::string>& names);

}  // namespace zond
