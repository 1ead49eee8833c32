/*
 * Learn makes one pass over the known names to fill count tables, then turns those tables into the
 * sorted lists that the accessors and lookups hand out. Each call replaces what the previous one
 * learned, so a reference from a lookup should not be held across a Learn. The names are kept as
 * views, so their text must outlive the use of this object.
 */
#include "archive/names/name_knowledge.h"

#include <algorithm>
#include <set>

#include "archive/names/name_candidates.h"

namespace zond {
namespace {

constexpr size_t kFallbackExtensions = 8;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Names sorted by count (most first), then by name.
std::vector<std::string> ByCount(const std::map<std::string, size_t>& counts, size_t most) {
  // The map hands over its entries in name order and the stable sort leaves equal counts in place:
  // counts dds 3, lua 5, png 3 give lua, dds, png.
  std::vector<std::pair<std::string, size_t>> v(counts.begin(), counts.end());
  std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<std::string> names;
  for (size_t i = 0; i < v.size() && i < most; ++i) names.push_back(v[i].first);
  return names;
}

// The lookups return references, so a miss needs an object that outlives the call.
const std::vector<std::string> kNoStrings;
const std::vector<std::string_view> kNoNames;

}  // namespace

void NameKnowledge::Learn(const std::vector<std::string_view>& names,
                          const std::function<bool(std::string_view)>& holds) {
  size_t backslashes = 0, slashes = 0;
  std::set<std::string> folders;
  std::map<std::string, std::map<std::string, size_t>> extension_counts;
  std::map<std::string, size_t> all_extensions, root_support;
  by_folder_.clear();
  for (const std::string_view name : names) {
    backslashes += std::count(name.begin(), name.end(), '\\');
    slashes += std::count(name.begin(), name.end(), '/');
    const std::string folder(FolderOf(name));
    const std::string_view extension = NameExtension(name);
    by_folder_[folder].names.push_back(name);
    if (!extension.empty()) {
      ++extension_counts[folder][std::string(extension)];
      ++all_extensions[std::string(extension)];
    }
    // Climbs from the name's folder and stops at the first one already in the set: the name that
    // added it added those above it too.
    for (std::string_view f = folder; !f.empty(); f = FolderOf(f)) {
      if (!folders.insert(std::string(f)).second) break;
    }
    // The tails after each separator, with and without the extension, that the data holds.
    const std::string_view stem = name.substr(0, name.size() - extension.size());
    for (size_t i = 0; i < name.size(); ++i) {
      if (!IsSeparator(name[i]) || i + 1 >= name.size()) continue;
      // For "data/scripts/util.lua" the first separator gives the tails "scripts/util.lua" and
      // "scripts/util"; either one held adds 1 to "data/", and both together still add 1. The
      // bound on the stem keeps substr away from an empty or out-of-range tail.
      const std::string_view tail = name.substr(i + 1);
      if (holds(tail) || (!extension.empty() && i + 1 < stem.size() && holds(stem.substr(i + 1))))
        ++root_support[std::string(name.substr(0, i + 1))];
    }
  }
  separator_ = backslashes > slashes ? '\\' : '/';
  folders_.assign(folders.begin(), folders.end());
  named_folders_.clear();
  for (auto& [folder, facts] : by_folder_) {
    facts.extensions = ByCount(extension_counts[folder], SIZE_MAX);
    // Names whose folder is "" can still be looked up under that key, but it is not listed.
    if (!folder.empty()) named_folders_.push_back(folder);
  }
  std::sort(named_folders_.begin(), named_folders_.end());
  top_extensions_ = ByCount(all_extensions, SIZE_MAX);
  roots_ = ByCount(root_support, SIZE_MAX);
  fallback_extensions_ = ByCount(all_extensions, kFallbackExtensions);
}

const std::vector<std::string>& NameKnowledge::ExtensionsIn(std::string_view folder) const {
  const auto it = by_folder_.find(folder);
  return it == by_folder_.end() ? kNoStrings : it->second.extensions;
}

const std::vector<std::string>& NameKnowledge::ExtensionsFor(std::string_view folder) const {
  // The test for "" comes after its lookup, so the extensions of top-level names are tried before
  // the overall fallback.
  for (std::string_view f = folder;; f = FolderOf(f)) {
    const std::vector<std::string>& own = ExtensionsIn(f);
    if (!own.empty()) return own;
    if (f.empty()) break;
  }
  return fallback_extensions_;
}

const std::vector<std::string_view>& NameKnowledge::NamesIn(std::string_view folder) const {
  const auto it = by_folder_.find(folder);
  return it == by_folder_.end() ? kNoNames : it->second.names;
}

}  // namespace zond
