// The `zond` command line as a library: RunZond parses the arguments, runs one subcommand
// over the core and returns the exit status (0 success, 1 a failure, 2 a usage error).
// Failures are reported on `err` as "zond: MESSAGE"; tests drive it in-process.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace zond::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Where a run reads and writes, and what it may assume about them.
struct ZondConsole {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  bool err_is_terminal = false;  // draw the unpack progress bar
  // The name base used without --names; empty means Projects/FileNames.list beside the
  // executable.
  std::string default_names_path;
  // Why writing to `out` failed, asked once the stream has failed; empty or giving "": the
  // reason is unknown. A failed `out` is a failure: "zond: standard output: REASON", exit 1.
  std::function<std::string()> out_failure;
  bool out_is_terminal = false;  // `zond unpack -O` refuses to write bytes there
  // The width of the terminal behind `err` now, for the progress bars; empty: 80 columns.
  std::function<int()> err_columns;
};

int RunZond(int argc, const char* const* argv, const ZondConsole& console);
// args[0] is the program name, as in argv.
int RunZond(const std::vector<std::string>& args, const ZondConsole& console);

}  // namespace zond::cli
