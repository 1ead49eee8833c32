// The folders an unpack run will make, noted before it starts (those missing then), so that a
// run that fails takes away the ones it made and left empty: a full disk stops a run after it
// made the folders of entries it then never writes. A folder that existed before the run is
// never removed, empty or not. The folders are kept as a tree of names (each folder its parent
// and its own name), so the bookkeeping grows with the names, not with the square of their
// depth; both the look before the run and the removal after it step through the output tree
// from its open folder, one name at a time, following no link (a folder swapped for a link
// during the run is not entered) and holding few folders open at once, whatever the depth.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/files.h"

namespace zond::cli {

class MadeFolders {
 public:
  // Before the output folder `root` is made: whether it is missing, and the folders above each
  // of `names` (resolved names the run will write; unsafe ones make no folder).
  MadeFolders(const std::string& root, const std::vector<std::string>& names);
  // The output folder made and open, before the run: notes which folders are missing now
  // (all of them when the output folder was).
  void NoteMissing(const std::shared_ptr<const platform::OutputFolder>& root);
  // After a failed run: removes every noted folder that is an empty folder now, the deepest
  // first, and the output folder itself when the run made it and it is empty.
  void RemoveEmpty(const std::shared_ptr<const platform::OutputFolder>& root) const;

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  struct Node {
    uint32_t parent = kNone;
    uint32_t first_child = kNone;
    uint32_t next_sibling = kNone;
    std::string name;
    bool missing = false;
  };
  using Folder = std::shared_ptr<const platform::OutputFolder>;

  uint32_t ChildOf(uint32_t parent, const std::string& name);
  void MarkMissing(uint32_t node);
  // Depth first, each child entered through its parent's open folder: enter(child, parent)
  // gives the child's folder (nullptr: not entered), leave(child, parent) follows its children.
  template <class Enter, class Leave>
  void Walk(const Folder& root, Enter enter, Leave leave) const;

  std::string root_;
  bool root_missing_ = false;
  std::vector<Node> nodes_;  // nodes_[0] is the output folder
  std::unordered_map<std::string, uint32_t> children_;  // "PARENT/NAME" -> node
};

}  // namespace zond::cli
