// The `zond` command line as a library: RunZond parses the arguments, runs one subcommand
// over the core and returns the exit status (0 success, 1 a failure, 2 a usage error).
// Failures are reported on `err` as "zond: MESSAGE"; tests drive it in-process.
#pragma once

#include <string>
#include <vector>

#include "cli/zond_console.h"

namespace zond::cli {

int RunZond(int argc, const char* const* argv, const ZondConsole& console);
// args[0] is the program name, as in argv.
int RunZond(const std::vector<std::string>& args, const ZondConsole& console);

}  // namespace zond::cli
