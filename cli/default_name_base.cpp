/*
 * Looks for a name base when the command was given none, and describes the outcome in words.
 * FindDefaultNameBase tries the environment variable first, then gathers candidate paths in order
 * and takes the first that exists; the two text functions build on its result. A console that
 * carries its own environment or default path overrides that of the process.
 */
#include "cli/default_name_base.h"

#include "namebase/name_base.h"
#include "platform/files.h"
#include "platform/user_settings.h"

namespace zond::cli {
namespace {

std::optional<std::string> Variable(const ZondConsole& console, const std::string& name) {
  std::optional<std::string> value =
      console.environment ? console.environment(name) : platform::EnvironmentVariable(name);
  // An empty variable is one not set, as shells treat it.
  if (value && value->empty()) return std::nullopt;
  return value;
}

std::string BesideTheExecutable(const ZondConsole& console) {
  return console.default_names_path.empty() ? DefaultNameBasePath() : console.default_names_path;
}

}  // namespace

DefaultNameBase FindDefaultNameBase(const ZondConsole& console) {
  // The variable wins without a check that its file exists, so a wrong path does not fall through
  // to the other places.
  if (std::optional<std::string> named = Variable(console, kNamesVariable))
    return {*named, kNamesVariable, true, {}};
  DefaultNameBase found;
  const platform::Environment environment = [&console](const std::string& name) {
    return Variable(console, name);
  };
  if (std::optional<std::string> config = platform::UserConfigFolder(environment))
    found.looked_at.push_back(*config + "/zond/FileNames.list");
  found.looked_at.push_back(BesideTheExecutable(console));
  const char* sources[] = {"the config folder", "beside the executable"};
  // Without a config folder the list holds one path, and starting at 1 labels it "beside the
  // executable"; with two paths, index 0 is the config folder.
  const size_t first_source = found.looked_at.size() == 2 ? 0 : 1;
  for (size_t i = 0; i < found.looked_at.size(); ++i) {
    if (platform::KindOfPath(found.looked_at[i]) == platform::PathKind::kNothing) continue;
    found.path = found.looked_at[i];
    found.source = sources[first_source + i];
    // Cleared on success, so a filled list goes only with an empty path.
    found.looked_at.clear();
    return found;
  }
  return found;
}

std::string NoneFoundText(const DefaultNameBase& found) {
  std::string places;
  for (const std::string& path : found.looked_at)
    places += (places.empty() ? "" : ", ") + platform::AbsolutePath(path);
  return std::string(kNamesVariable) + " is not set; looked for " + places;
}

std::string DefaultNameBaseLine(const ZondConsole& console) {
  const DefaultNameBase found = FindDefaultNameBase(console);
  if (found.path.empty()) return "name base: none (" + NoneFoundText(found) + ")";
  // "-" is kept as written, since an absolute form would make it look like a file in the current
  // folder.
  const std::string shown = found.path == "-" ? found.path : platform::AbsolutePath(found.path);
  return "name base: " + shown + " (" + found.source + ")";
}

}  // namespace zond::cli
