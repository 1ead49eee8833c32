// What every command of the `zond` command line runs against: the console (its streams and
// what may be assumed about them) and the exit statuses (0 success, 1 a failure, 2 a usage
// error). The dispatcher (zond_cli.h) and the commands (command.h) both see it; it sees
// neither.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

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
  // The name base beside the executable, the last place looked at without --names (see
  // default_name_base.h); empty means Projects/FileNames.list in the executable's folder.
  std::string default_names_path;
  // Why writing to `out` failed, asked once the stream has failed; empty or giving "": the
  // reason is unknown. A failed `out` is a failure: "zond: standard output: REASON", exit 1.
  std::function<std::string()> out_failure;
  bool out_is_terminal = false;  // `zond unpack -O` refuses to write bytes there
  // The width of the terminal behind `err` now, for the progress bars; empty: 80 columns.
  std::function<int()> err_columns;
  // The environment's variables (ZOND_NAMES, XDG_CONFIG_HOME, HOME); empty: the process's own.
  std::function<std::optional<std::string>(const std::string& name)> environment;
};

}  // namespace zond::cli
