/*
 * Checks the folded key, the grouping built on names and the union-find each on its own, with
 * plain strings and numbers and no files.
 */
#include "archive/unpack/collision_groups.h"

#include <gtest/gtest.h>

namespace zond {
namespace {

using Groups = std::vector<std::vector<uint32_t>>;

TEST(CollisionKey, FoldsCaseAndSeparators) {
  const std::pair<const char*, const char*> cases[] = {
      {"Music/Theme.OGG", "music/theme.ogg"},
      {"a\\b\\c.txt", "a/b/c.txt"},
      {"a//b\\\\c", "a/b/c"},
      {"/lead", "lead"},
      {"\xC4rger.txt", "\xC4rger.txt"},  // bytes above ASCII stay as they are
      {"", ""},
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(CollisionKey(name), key) << name;
}

// In the chain case "P/x" and "p/y" do not collide with each other, but both need a folder where
// the file "p" stands, so 0, 2 and 4 form one group.
TEST(CollisionGroups, CaseTable) {
  const struct {
    const char* what;
    std::vector<std::string> names;
    Groups groups;
  } cases[] = {
      {"nothing", {}, {}},
      {"no collisions", {"a", "b/c", "b/d"}, {{0}, {1}, {2}}},
      {"the same name", {"x", "y", "x"}, {{0, 2}, {1}}},
      {"names that differ only in case", {"Dir/File", "other", "dir\\FILE"}, {{0, 2}, {1}}},
      {"a file where a folder is needed", {"clash/inner.txt", "z", "clash"}, {{0, 2}, {1}}},
      {"a file above a deeper path", {"a", "a/b/c/d"}, {{0, 1}}},
      {"collisions chain into one group", {"p", "q", "P/x", "Q", "p/y"}, {{0, 2, 4}, {1, 3}}},
      {"a folder prefix that is no file", {"abc/d", "ab"}, {{0}, {1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Compares nested vectors, so the order of groups and of indexes counts too.
    EXPECT_EQ(CollisionGroups(c.names), c.groups);
  }
}

TEST(DisjointSets, TheLowestMemberIsTheRoot) {
  DisjointSets sets(6);
  sets.Join(5, 3);
  sets.Join(3, 4);
  // The set {3, 4, 5} has root 3 here; joining through its member 4 must bring all three under 1.
  sets.Join(4, 1);
  for (uint32_t x : {1u, 3u, 4u, 5u}) EXPECT_EQ(sets.Find(x), 1u) << x;
  // 0 and 2 were never joined, so each stays its own root.
  EXPECT_EQ(sets.Find(0), 0u);
  EXPECT_EQ(sets.Find(2), 2u);
}

}  // namespace
}  // namespace zond
