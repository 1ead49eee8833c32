#include "cli/made_folders.h"

#include "archive/output/output_path.h"
#include "platform/failure.h"

namespace zond::cli {

MadeFolders::MadeFolders(const std::string& root, const std::vector<std::string>& names)
    : root_(root), nodes_(1) {
  std::string bare = root;
  if (!bare.empty() && platform::IsPathSeparator(bare.back())) bare.pop_back();
  root_missing_ = !bare.empty() && !platform::FolderExists(bare);
  for (const std::string& name : names) {
    try {
      CheckSafeName(name);
    } catch (const Failure&) {
      continue;  // refused before any folder is made
    }
    const std::string folders = SplitOutputName(name).folder_part;
    uint32_t node = 0;
    for (size_t start = 0, end; start < folders.size(); start = end + 1) {
      end = folders.find(platform::PathSeparator(), start);
      node = ChildOf(node, folders.substr(start, end - start));
    }
  }
}

uint32_t MadeFolders::ChildOf(uint32_t parent, const std::string& name) {
  const auto [it, fresh] =
      children_.try_emplace(std::to_string(parent) + '/' + name, static_cast<uint32_t>(nodes_.size()));
  if (!fresh) return it->second;
  Node node;
  node.parent = parent;
  node.name = name;
  node.next_sibling = nodes_[parent].first_child;
  nodes_[parent].first_child = it->second;
  nodes_.push_back(std::move(node));
  return it->second;
}

void MadeFolders::MarkMissing(uint32_t node) {
  // Below a missing folder everything is missing: no look is needed.
  std::vector<uint32_t> pending{node};
  while (!pending.empty()) {
    const uint32_t n = pending.back();
    pending.pop_back();
    nodes_[n].missing = true;
    for (uint32_t c = nodes_[n].first_child; c != kNone; c = nodes_[c].next_sibling) pending.push_back(c);
  }
}

template <class Enter, class Leave>
void MadeFolders::Walk(const Folder& root, Enter enter, Leave leave) const {
  // The folders above are held open up to this depth; deeper ones are found again from below
  // (".."), when they are still the folders they were.
  constexpr size_t kHeld = 16;
  std::vector<Folder> held{root};
  std::vector<platform::FileIdentity> identities{root->identity()};
  Folder here = root;
  uint32_t at = 0;
  uint32_t next = nodes_[0].first_child;
  for (;;) {
    if (next != kNone) {
      const uint32_t child = next;
      next = nodes_[child].next_sibling;
      Folder folder = enter(child, *here);
      if (!folder) continue;
      identities.push_back(folder->identity());
      if (held.size() < kHeld) held.push_back(folder);
      here = std::move(folder), at = child, next = nodes_[child].first_child;
      continue;
    }
    if (at == 0) return;
    identities.pop_back();
    const size_t depth = identities.size() - 1;  // of the parent
    if (held.size() > depth + 1) held.pop_back();
    Folder parent = depth < held.size() ? held[depth] : here->Parent(identities.back());
    if (!parent) return;  // moved during the run: nothing above it is touched
    leave(at, *parent);
    next = nodes_[at].next_sibling;
    here = std::move(parent), at = nodes_[at].parent;
  }
}

void MadeFolders::NoteMissing(const Folder& root) {
  if (root_missing_) {
    MarkMissing(0);
    return;
  }
  std::vector<uint32_t> missing;
  Walk(
      root,
      [&](uint32_t child, const platform::OutputFolder& parent) -> Folder {
        try {
          Folder folder = parent.Existing(nodes_[child].name);
          if (!folder) missing.push_back(child);
          return folder;
        } catch (const Failure&) {
          return nullptr;  // a link or a file: the run makes nothing there
        }
      },
      [](uint32_t, const platform::OutputFolder&) {});
  for (uint32_t node : missing) MarkMissing(node);
}

void MadeFolders::RemoveEmpty(const Folder& root) const {
  Walk(
      root,
      [&](uint32_t child, const platform::OutputFolder& parent) -> Folder {
        try {
          return parent.Existing(nodes_[child].name);
        } catch (const Failure&) {
          return nullptr;  // swapped for a link or a file: not entered
        }
      },
      [&](uint32_t child, const platform::OutputFolder& parent) {
        if (nodes_[child].missing) parent.RemoveIfEmpty(nodes_[child].name);
      });
  if (!root_missing_) return;
  // The output folder itself, by its name, while that still names the folder that was opened.
  std::string bare = root_;
  if (!bare.empty() && platform::IsPathSeparator(bare.back())) bare.pop_back();
  if (platform::IdentityOf(bare) == root->identity()) platform::RemoveEmptyFolder(bare);
}

}  // namespace zond::cli
