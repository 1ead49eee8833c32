// Where a user keeps settings, as the system has it: the environment's variables, and the
// folder for a program's own files (user_settings_posix.cpp: $XDG_CONFIG_HOME, else
// ~/.config; user_settings_win32.cpp: none, the Windows programs keep theirs beside the
// executable).
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace zond::platform {

// A variable of the environment as text (UTF-8 on Windows); none when it is not set.
std::optional<std::string> EnvironmentVariable(const std::string& name);

using Environment = std::function<std::optional<std::string>(const std::string& name)>;

// The folder for the settings of a program, without a trailing separator: $XDG_CONFIG_HOME
// when it is an absolute path, else $HOME/.config (POSIX); none when neither is known, and
// always none on Windows.
std::optional<std::string> UserConfigFolder(const Environment& environment);

}  // namespace zond::platform
