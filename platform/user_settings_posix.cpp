#include "platform/user_settings.h"

#include <cstdlib>

namespace zond::platform {

std::optional<std::string> EnvironmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> UserConfigFolder(const Environment& environment) {
  // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
  const std::optional<std::string> xdg = environment("XDG_CONFIG_HOME");
  if (xdg && !xdg->empty() && xdg->front() == '/') return *xdg;
  const std::optional<std::string> home = environment("HOME");
  if (home && !home->empty() && home->front() == '/')
    return (home->back() == '/' ? *home : *home + "/") + ".config";
  return std::nullopt;
}

}  // namespace zond::platform
