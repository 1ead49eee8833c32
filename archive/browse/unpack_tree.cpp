#include "archive/browse/unpack_tree.h"

#include <cerrno>
#include <system_error>

#include "archive/output/entry_writer.h"
#include "platform/failure.h"
#include "platform/files.h"

namespace zond {
namespace {

// The components of an output name's folder part and file part, this system's separators.
std::vector<std::string> Components(const OutputName& name) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : name.folder_part) {
    if (platform::IsPathSeparator(c)) {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(name.file_part);
  return parts;
}

// The path as the file system resolves it: empty and "." components add nothing.
std::string ShownPath(const std::string& root, const std::vector<std::string>& parts, size_t count) {
  std::string path = root;
  for (size_t i = 0; i < count; ++i) {
    if (parts[i].empty() || parts[i] == ".") continue;
    if (!path.empty() && !platform::IsPathSeparator(path.back())) path += platform::PathSeparator();
    path += parts[i];
  }
  if (path.size() > 1 && platform::IsPathSeparator(path.back())) path.pop_back();
  return path;
}

std::string SystemText(int code) { return CleanSystemText(std::generic_category().message(code)); }

}  // namespace

UnpackTree::UnpackTree() { nodes_.emplace_back(); }

uint32_t UnpackTree::AddNode(uint32_t parent, const std::string& name, bool folder, uint32_t archive) {
  const auto index = static_cast<uint32_t>(nodes_.size());
  TreeNode node;
  node.name = name;
  node.parent = parent;
  node.folder = folder;
  node.archive = archive;
  nodes_.push_back(std::move(node));
  nodes_[parent].children.emplace(name, index);
  return index;
}

uint32_t UnpackTree::AddArchiveFolder(const std::string& name, uint32_t archive) {
  return AddNode(kRoot, name, true, archive);
}

uint32_t UnpackTree::Child(uint32_t folder, const std::string& name) const {
  const auto& children = nodes_[folder].children;
  const auto found = children.find(name);
  return found == children.end() ? kNoChild : found->second;
}

std::string UnpackTree::PathOf(uint32_t index) const {
  std::string path;
  while (index != kRoot) {
    path = path.empty() ? nodes_[index].name : nodes_[index].name + "/" + path;
    index = nodes_[index].parent;
  }
  return path;
}

void UnpackTree::AddArchive(uint32_t top, uint32_t archive, const RecordTable& table,
                            const std::function<std::string(uint32_t index)>& name_of,
                            const std::string& shown_root, std::vector<LeftOut>& left_out) {
  const auto first_new = static_cast<uint32_t>(nodes_.size());
  for (uint32_t i = 0; i < table.records.size(); ++i) {
    const std::string name = name_of(i);
    EntryTarget target;
    try {
      target = TargetOf(i, table.records[i], name);
    } catch (const Failure& failure) {
      left_out.push_back({archive, i, name, failure.what()});
      continue;
    }
    const std::vector<std::string> parts = Components(target.output_name);
    // The folders first, as far as they can be made (they stay while the run goes on).
    uint32_t folder = top;
    int failure = 0;
    size_t reached = 0;
    for (; reached + 1 < parts.size() && failure == 0; ++reached) {
      const std::string& part = parts[reached];
      if (part == ".") continue;
      const uint32_t child = part.empty() ? kNoChild : Child(folder, part);
      if (part.empty()) {
        failure = ENOENT;
      } else if (child == kNoChild) {
        folder = AddNode(folder, part, true, archive);
      } else if (nodes_[child].folder) {
        folder = child;
      } else {
        failure = ENOTDIR;
      }
    }
    // Then the file: a folder in its place, or the folder itself, cannot be replaced.
    const std::string& file = parts.back();
    const uint32_t existing = failure != 0 ? kNoChild : Child(folder, file);
    if (failure == 0 && (file == "." || (existing != kNoChild && nodes_[existing].folder))) {
      failure = EISDIR;
    }
    if (failure != 0) {
      left_out.push_back({archive, i, name,
                          CannotCreateFileMessage(ShownPath(shown_root, parts, parts.size()),
                                                  SystemText(failure))});
      continue;
    }
    const uint32_t node = existing != kNoChild ? existing : AddNode(folder, file, false, archive);
    nodes_[node].entry = i;  // a later entry of the same path wins
  }
  DropEmptyFolders(first_new);
}

// A child always comes after its parent, so from the last node back every folder is seen
// after everything below it: no recursion, however deep the tree.
void UnpackTree::DropEmptyFolders(uint32_t first_new) {
  for (auto index = static_cast<uint32_t>(nodes_.size()); index-- > first_new;) {
    const TreeNode& node = nodes_[index];
    if (node.folder && node.children.empty()) nodes_[node.parent].children.erase(node.name);
  }
}

}  // namespace zond
