/*
 * Sorts a command's words into archives and selectors by position and spelling alone, and derives
 * an archive's folder name from its output root.
 */
#include "cli/archive_arguments.h"

#include <cctype>

#include "archive/output/output_path.h"

namespace zond::cli {

bool EndsInArchiveExtension(std::string_view argument) {
  constexpr std::string_view kExtension = ".zond";
  if (argument.size() < kExtension.size()) return false;
  const std::string_view tail = argument.substr(argument.size() - kExtension.size());
  for (size_t i = 0; i < kExtension.size(); ++i) {
    // The cast is needed because std::tolower is undefined for negative char values, which
    // non-ASCII bytes can be.
    if (std::tolower(static_cast<unsigned char>(tail[i])) != kExtension[i]) return false;
  }
  return true;
}

ArchiveArguments SplitArchiveArguments(const std::vector<std::string>& arguments) {
  ArchiveArguments split;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i == 0 || EndsInArchiveExtension(arguments[i])) {
      split.archives.push_back(arguments[i]);
    } else {
      split.selectors.push_back(arguments[i]);
    }
  }
  return split;
}

std::string UnpackFolderName(const std::string& archive) {
  std::string own = OutputRoot(archive);
  // The string must not be empty here, as pop_back on an empty string is undefined.
  own.pop_back();
  return FileNameOf(own);
}

}  // namespace zond::cli
