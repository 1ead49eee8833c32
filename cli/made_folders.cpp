#include "cli/made_folders.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <unordered_map>

#include "archive/output/output_path.h"
#include "platform/failure.h"
#include "platform/files.h"

namespace zond::cli {
namespace {

std::string WithoutSeparator(std::string folder) {
  if (!folder.empty() && platform::IsPathSeparator(folder.back())) folder.pop_back();
  return folder;
}

}  // namespace

MadeFolders::MadeFolders(const std::string& root, const std::vector<std::string>& names) {
  const bool root_missing = !platform::FolderExists(WithoutSeparator(root));
  std::set<std::string> missing;
  if (root_missing) missing.insert(WithoutSeparator(root));
  // Below a missing folder everything is missing: a fresh output folder costs no look at all.
  std::unordered_map<std::string, bool> exists;
  for (const std::string& name : names) {
    try {
      CheckSafeName(name);
    } catch (const Failure&) {
      continue;  // refused before any folder is made
    }
    const std::string folders = SplitOutputName(name).folder_part;
    for (size_t end = 0; end < folders.size(); ++end) {
      if (!platform::IsPathSeparator(folders[end])) continue;
      const std::string folder = root + folders.substr(0, end);
      auto [it, fresh] = exists.try_emplace(folder, false);
      if (fresh) it->second = !root_missing && platform::FolderExists(folder);
      if (!it->second) missing.insert(folder);
    }
  }
  missing_.assign(missing.begin(), missing.end());
  // Deeper folders have longer paths: those go first.
  std::stable_sort(missing_.begin(), missing_.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

void MadeFolders::RemoveEmpty() const {
  namespace fs = std::filesystem;
  for (const std::string& folder : missing_) {
    std::error_code error;
    // Only a folder, never a link or a file that took the name; remove() takes only an empty one.
    if (fs::symlink_status(folder, error).type() == fs::file_type::directory) fs::remove(folder, error);
  }
}

}  // namespace zond::cli
