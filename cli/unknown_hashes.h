// `zond list ARCHIVE... --hashes [--unknown]`: the distinct entry hashes of every archive
// given, one HEX8 a line, ascending; with unknown_only those the name base does not name.
#pragma once

#include <string>
#include <vector>

#include "cli/zond_cli.h"

namespace zond::cli {

int PrintSortedHashes(const std::vector<std::string>& archive_paths, const std::string& names_path,
                      bool unknown_only, const ZondConsole& console);

}  // namespace zond::cli
