// The tree that `zond unpack --keep-going` writes into an empty folder, held in memory without
// writing or reading any data: the same names (TargetOf: the safe-name check, both separators
// as folders), and the same collisions, as the file system decides them when the entries are
// written in table order: a later file with an earlier one's path replaces it; a file where a
// folder is needed ("Not a directory"), a folder where the file should be ("Is a directory")
// or an empty folder name ("No such file or directory") make the entry fail, and the folders
// made only for failed entries go again at the end. A browser of an archive (`zond mount`)
// shows this tree, so that it is exactly the unpacked folder. Several archives each get a
// folder of the tree.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "archive/format/record_table.h"

namespace zond {

struct TreeNode {
  static constexpr uint32_t kNoEntry = UINT32_MAX;
  std::string name;       // the last component; empty for the root
  uint32_t parent = 0;    // the root is its own parent
  bool folder = true;
  uint32_t archive = 0;   // which archive's entry (files), or whose folder
  uint32_t entry = kNoEntry;  // the table index of a file's entry
  std::map<std::string, uint32_t> children;  // a folder's, by name
};

// An entry left out of the tree, with the message unpack gives it.
struct LeftOut {
  uint32_t archive = 0;
  uint32_t entry = 0;
  std::string name;     // the resolved name
  std::string message;  // "Unsafe file name "%s"" or "Cannot create file "%s". REASON"
};

class UnpackTree {
 public:
  static constexpr uint32_t kRoot = 0;

  UnpackTree();

  // A folder for archive number `archive` in the root (several archives). Returns its node.
  uint32_t AddArchiveFolder(const std::string& name, uint32_t archive);
  // The entries of one archive, in table order, under folder `top` (kRoot for a single
  // archive). name_of: the entry's resolved name, as unpack gives it. `shown_root` starts
  // the paths of the "Cannot create file" messages (the mount point, with its separator).
  // Entries left out are appended to left_out.
  void AddArchive(uint32_t top, uint32_t archive, const RecordTable& table,
                  const std::function<std::string(uint32_t index)>& name_of,
                  const std::string& shown_root, std::vector<LeftOut>& left_out);

  const TreeNode& node(uint32_t index) const { return nodes_[index]; }
  size_t size() const { return nodes_.size(); }
  // The child of a folder by name, or kNoChild.
  static constexpr uint32_t kNoChild = UINT32_MAX;
  uint32_t Child(uint32_t folder, const std::string& name) const;
  // The path of a node below the root, '/'-separated.
  std::string PathOf(uint32_t index) const;

 private:
  uint32_t AddNode(uint32_t parent, const std::string& name, bool folder, uint32_t archive);
  // The empty folders among the nodes from first_new on (made only for entries that failed)
  // are taken out of their parents (their slots stay).
  void DropEmptyFolders(uint32_t first_new);

  std::vector<TreeNode> nodes_;
};

}  // namespace zond
