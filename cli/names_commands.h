// The discovery subcommands of `zond names`, each set up on its CLI11 subcommand: the
// returned function runs it once the arguments are parsed.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>

#include "cli/zond_cli.h"

namespace zond::cli {

std::function<int(const ZondConsole&)> SetupHarvestCommand(CLI::App& harvest);
std::function<int(const ZondConsole&)> SetupGuessCommand(CLI::App& guess);

}  // namespace zond::cli
