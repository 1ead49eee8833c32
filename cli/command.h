// The table of subcommands behind RunZond: each one registers its options on its CLI11
// subcommand and returns the function that runs it once the arguments are parsed. A runner
// raises Failure for the "zond: MESSAGE" line, or returns an exit status itself. Below, the
// helpers the commands share. The table itself (kCommands) is in zond_cli.cpp; this header
// sees only the console, never the dispatcher.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <string>

#include "cli/zond_console.h"

namespace zond::cli {

using CommandRunner = std::function<int(const ZondConsole&)>;

struct CommandSpec {
  const char* name;
  // The command in the top help's first line: empty for one whose name is its verb on ZOND
  // archives ("list"), else a phrase of its own ("work on name lists").
  const char* headline;
  const char* description;
  CommandRunner (*setup)(CLI::App& command);
};

CommandRunner SetupListCommand(CLI::App& command);
CommandRunner SetupUnpackCommand(CLI::App& command);
CommandRunner SetupHashCommand(CLI::App& command);
CommandRunner SetupPackCommand(CLI::App& command);
CommandRunner SetupVerifyCommand(CLI::App& command);
CommandRunner SetupNamesCommand(CLI::App& command);
CommandRunner SetupMountCommand(CLI::App& command);
CommandRunner SetupDiffCommand(CLI::App& command);

// The helpers every command shares (command.cpp).

// Passes decimal digits only, so "-j abc" says "--jobs: abc is not a whole number" before a
// range check speaks of a value it could not read.
CLI::Validator WholeNumber();

// "1 entry", "2 entries": a count with its noun for the summary lines.
std::string Counted(uint64_t n, const char* one, const char* many);

// "zond: MESSAGE" on the console's error stream.
void ReportError(const ZondConsole& console, const std::string& message);

// True for a message that names its file itself ("Cannot open file "%s". %s", "Cannot create
// file ..."): with several archives it needs no archive in front, which would name it twice.
bool NamesItsFile(const std::string& message);

}  // namespace zond::cli
