// Every file and folder under a folder, with the files' bytes: taken before and after a run,
// the difference shows whatever the run wrote, wherever it wrote it (temporary files too).
// Names are listed as the system's 8-bit functions give them (readdir, FindFirstFileA), the
// same form in which the core names its files.
#pragma once

#include <map>
#include <string>

namespace zond::testing {

inline constexpr const char kFolderMark[] = "<folder>";

struct FolderSnapshot {
  // Relative path ('/'-separated) to content; folders map to kFolderMark.
  std::map<std::string, std::string> items;

  static FolderSnapshot Take(const std::string& folder);
};

// Removes everything under folder (the folder stays), through the same 8-bit functions, so
// that trees deeper than what std::filesystem can walk on Windows go as well.
void RemoveTree(const std::string& folder);

}  // namespace zond::testing
