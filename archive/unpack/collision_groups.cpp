/*
 * Sorts names into groups whose files could get in each other's way on disk: equal paths, or one
 * name serving as a folder of another. Names are compared by CollisionKey, links are gathered in
 * DisjointSets, and each resulting group lists indexes into the input in ascending order. Files
 * that merely share a folder stay apart.
 */
#include "archive/unpack/collision_groups.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace zond {

// Only ASCII letters are folded: "/Music//A.ogg" becomes "music/a.ogg".
std::string CollisionKey(const std::string& name) {
  std::string key;
  key.reserve(name.size());
  for (char c : name) {
    if (c == '\\') c = '/';
    if (c == '/' && (key.empty() || key.back() == '/')) continue;
    key.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
  }
  return key;
}

DisjointSets::DisjointSets(size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0u); }

uint32_t DisjointSets::Find(uint32_t x) {
  while (parent_[x] != x) x = parent_[x] = parent_[parent_[x]];
  return x;
}

// The lower member stays the root, so a group is named by its first member.
void DisjointSets::Join(uint32_t a, uint32_t b) {
  a = Find(a), b = Find(b);
  if (a != b) parent_[std::max(a, b)] = std::min(a, b);
}

std::vector<std::vector<uint32_t>> CollisionGroups(const std::vector<std::string>& names) {
  DisjointSets sets(names.size());
  std::vector<std::string> keys(names.size());
  std::unordered_map<std::string, uint32_t> file_owner;
  for (uint32_t j = 0; j < names.size(); ++j) {
    keys[j] = CollisionKey(names[j]);
    auto [it, inserted] = file_owner.try_emplace(keys[j], j);
    if (!inserted) sets.Join(it->second, j);
  }
  // A second pass, because a folder's name may be listed after the files below it: for "a/b" and
  // "A", the prefix "a" is found as name 1 and both join.
  for (uint32_t j = 0; j < names.size(); ++j) {
    for (size_t slash = keys[j].find('/'); slash != std::string::npos;
         slash = keys[j].find('/', slash + 1)) {
      auto it = file_owner.find(keys[j].substr(0, slash));
      if (it != file_owner.end()) sets.Join(it->second, j);
    }
  }
  std::vector<std::vector<uint32_t>> groups;
  std::vector<int64_t> group_of_root(names.size(), -1);
  for (uint32_t j = 0; j < names.size(); ++j) {
    const uint32_t root = sets.Find(j);
    if (group_of_root[root] < 0) {
      group_of_root[root] = static_cast<int64_t>(groups.size());
      groups.emplace_back();
    }
    groups[group_of_root[root]].push_back(j);
  }
  return groups;
}

}  // namespace zond
