// Which name base a command reads when it is given no --names, in this order: the file that the
// environment variable ZOND_NAMES names (a file that cannot be read is then an error, as with
// --names), zond/FileNames.list in the user's config folder ($XDG_CONFIG_HOME, else ~/.config;
// not on Windows), then Projects/FileNames.list beside the executable (the window's place). Of
// the last two the first that exists is taken; when neither does, every entry is unknown, with
// a warning that names the places looked at. `zond --version` says which one it is.
#pragma once

#include <string>
#include <vector>

#include "cli/zond_console.h"

namespace zond::cli {

inline constexpr char kNamesVariable[] = "ZOND_NAMES";

struct DefaultNameBase {
  std::string path;        // empty: none found
  std::string source;      // how it was found: "ZOND_NAMES", "the config folder", ...
  bool required = false;   // named by ZOND_NAMES: a file that cannot be read is an error
  std::vector<std::string> looked_at;  // the files looked for, in order, when none was found
};

DefaultNameBase FindDefaultNameBase(const ZondConsole& console);

// "ZOND_NAMES is not set; looked for A, B": why none was found.
std::string NoneFoundText(const DefaultNameBase& found);

// The line `zond --version` ends with: "name base: PATH (SOURCE)", or that none is found.
std::string DefaultNameBaseLine(const ZondConsole& console);

}  // namespace zond::cli
