#include "archive/browse/unpack_tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/files.h"

namespace zond {
namespace {

struct Built {
  UnpackTree tree;
  std::vector<LeftOut> left_out;
};

// One archive of entries with these resolved names, in table order, at the tree's root.
Built Build(const std::vector<std::string>& names) {
  RecordTable table;
  table.records.resize(names.size());
  Built built;
  built.tree.AddArchive(UnpackTree::kRoot, 0, table, [&](uint32_t i) { return names[i]; }, "/m/",
                        built.left_out);
  return built;
}

// Every path below the root: "path" for a file (with "#entry"), "path/" for a folder.
std::set<std::string> Paths(const UnpackTree& tree) {
  std::set<std::string> paths;
  std::vector<uint32_t> folders{UnpackTree::kRoot};
  while (!folders.empty()) {
    const uint32_t folder = folders.back();
    folders.pop_back();
    for (const auto& [name, child] : tree.node(folder).children) {
      const TreeNode& node = tree.node(child);
      if (node.folder) folders.push_back(child);
      paths.insert(tree.PathOf(child) +
                   (node.folder ? "/" : "#" + std::to_string(node.entry)));
    }
  }
  return paths;
}

// The root "/m/" given to the tree, then a path in this system's separators, quoted.
std::string Shown(std::string path) {
  std::replace(path.begin(), path.end(), '/', platform::PathSeparator());
  return "\"" + (path.empty() ? std::string("/m") : "/m/" + path) + "\"";
}

std::vector<std::string> Messages(const std::vector<LeftOut>& left_out) {
  std::vector<std::string> messages;
  for (const LeftOut& l : left_out) messages.push_back(l.name + ": " + l.message);
  return messages;
}

TEST(UnpackTree, HoldsTheNamesAsUnpackWritesThem) {
  const Built b = Build({"text/a.txt", "text\\b.txt", "x/./y", "X/y", "__Unknown/0000ABCD"});
  EXPECT_THAT(Paths(b.tree), ::testing::UnorderedElementsAre(
                                 "text/", "text/a.txt#0", "text/b.txt#1", "x/", "x/y#2", "X/",
                                 "X/y#3", "__Unknown/", "__Unknown/0000ABCD#4"));
  EXPECT_TRUE(b.left_out.empty());
}

TEST(UnpackTree, CollisionsAndRefusalsAsTheFileSystemDecidesThem) {
  const Built b = Build({"dup", "a", "a/b", "c/d", "c", "dup", "..\\evil", "x//z", ".", "q/.",
                         "CON.txt", "e:f"});
  // The later "dup" wins; a run of separators is one, as unpack has it (x//z is x/z); q was
  // made for an entry that failed, and goes again.
  EXPECT_THAT(Paths(b.tree), ::testing::UnorderedElementsAre("dup#5", "a#1", "c/", "c/d#3", "x/", "x/z#7"));
  EXPECT_THAT(Messages(b.left_out),
              ::testing::ElementsAre("a/b: Cannot create file " + Shown("a/b") + ". Not a directory",
                                     "c: Cannot create file " + Shown("c") + ". Is a directory",
                                     "..\\evil: Unsafe file name \"..\\evil\"",
                                     ".: Cannot create file " + Shown("") + ". Is a directory",
                                     "q/.: Cannot create file " + Shown("q") + ". Is a directory",
                                     "CON.txt: Unsafe file name \"CON.txt\"",
                                     "e:f: Unsafe file name \"e:f\""));
}

// A folder made for a failed entry stands while the run goes on, as on disk.
TEST(UnpackTree, AFailedEntrysFolderTakesItsPlaceUntilTheEnd) {
  const Built b = Build({"q/.", "q"});
  EXPECT_TRUE(Paths(b.tree).empty());
  EXPECT_THAT(Messages(b.left_out),
              ::testing::ElementsAre("q/.: Cannot create file " + Shown("q") + ". Is a directory",
                                     "q: Cannot create file " + Shown("q") + ". Is a directory"));
}

TEST(UnpackTree, SeveralArchivesEachInAFolder) {
  RecordTable one;
  one.records.resize(2);
  UnpackTree tree;
  std::vector<LeftOut> left_out;
  const std::vector<std::string> names{"a/x", "b"};
  for (uint32_t archive = 0; archive < 2; ++archive) {
    const uint32_t top = tree.AddArchiveFolder(archive == 0 ? "old" : "new", archive);
    tree.AddArchive(top, archive, one, [&](uint32_t i) { return names[i]; }, "/m/", left_out);
  }
  EXPECT_THAT(Paths(tree), ::testing::UnorderedElementsAre("old/", "old/a/", "old/a/x#0", "old/b#1",
                                                           "new/", "new/a/", "new/a/x#0", "new/b#1"));
  EXPECT_EQ(tree.node(tree.Child(tree.Child(UnpackTree::kRoot, "new"), "b")).archive, 1u);
}

// Thousands of levels: nothing in the tree recurses.
TEST(UnpackTree, TheWalkGoesAsFindGoes) {
  const Built b = Build({"b", "a/x", "a/b/y", "a/c", "a/b/z/w", "c/d"});
  std::vector<std::string> walk;
  for (uint32_t at = b.tree.NextInWalk(UnpackTree::kRoot); at != UnpackTree::kNoChild;
       at = b.tree.NextInWalk(at)) {
    walk.push_back(b.tree.PathOf(at) + (b.tree.node(at).folder ? "/" : ""));
  }
  EXPECT_THAT(walk, ::testing::ElementsAre("a/", "a/b/", "a/b/y", "a/b/z/", "a/b/z/w", "a/c", "a/x", "b",
                                           "c/", "c/d"));
}

TEST(UnpackTree, ATreeDeeperThanAPath) {
  std::string deep;
  for (int i = 0; i < 20000; ++i) deep += "d/";
  const Built b = Build({deep + "f", deep + "g/."});
  uint32_t file = 0;
  while (b.tree.node(file).folder) ++file;
  EXPECT_TRUE(b.tree.PathOf(file) == deep + "f");  // not printed: 40,000 characters
  EXPECT_EQ(b.left_out.size(), 1u);
}

}  // namespace
}  // namespace zond
