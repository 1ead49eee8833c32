// The --names option shared by list, unpack and verify, and the loading of the name base it
// names: a missing --names file is a failure, a missing default one only a warning (every
// entry name is then unknown). `--names -` reads the name base from standard input (a file
// named "-" is given as ./-).
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "cli/zond_cli.h"
#include "namebase/name_base.h"

namespace zond::cli {

inline constexpr char kNamesFromInput[] = "-";

void AddNamesOption(CLI::App& command, std::string& names_path);

// Projects/FileNames.list in the executable's folder, unless the console names another.
std::string DefaultNamesPath(const ZondConsole& console);

// Fails with "Cannot open file "%s". %s" for a --names file that cannot be read.
NameBase LoadNames(const std::string& names_path, const ZondConsole& console);

}  // namespace zond::cli
