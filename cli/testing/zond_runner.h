// Test-only: runs `zond` in-process with captured streams. The default name base points into the test's own folder, so no
// file beside the test program changes what a test sees.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/zond_cli.h"

namespace zond::cli::testing {

struct ZondResult {
  int status = -1;
  std::string out;
  std::string err;
};

struct ZondRunner {
  std::string default_names_path;  // missing by default: every name unknown, with a warning
  bool err_is_terminal = false;
  bool out_is_terminal = false;
  std::function<std::string()> out_failure;
  int err_columns = 80;
  std::string stdin_text;
  // The environment the run sees (ZOND_NAMES, HOME, ...): none of the test's own.
  std::map<std::string, std::string> environment;

  ZondResult operator()(std::vector<std::string> args) const {
    args.insert(args.begin(), "zond");
    std::istringstream in(stdin_text);
    std::ostringstream out, err;
    ZondResult result;
    const auto variable = [this](const std::string& name) -> std::optional<std::string> {
      const auto found = environment.find(name);
      if (found == environment.end()) return std::nullopt;
      return found->second;
    };
    result.status = RunZond(args, {in, out, err, err_is_terminal, default_names_path, out_failure,
                                    out_is_terminal, [this] { return err_columns; }, variable});
    result.out = out.str();
    result.err = err.str();
    return result;
  }
};

}  // namespace zond::cli::testing
