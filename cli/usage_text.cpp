#include "cli/usage_text.h"

#include <algorithm>
#include <cctype>

#include "cli/literal_arguments.h"

namespace zond::cli {
namespace {

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// The deepest command the parse reached, and its path ("zond names check").
const CLI::App& ParsedCommand(const CLI::App& app, std::string& path) {
  const CLI::App* command = &app;
  path = app.get_name();
  while (!command->get_subcommands().empty()) {
    command = command->get_subcommands().front();
    path += " " + command->get_name();
  }
  return *command;
}

// "NAME: ..." or "NAME is required" of a positional argument, in the help's words.
std::string RenamePositional(const std::string& text, const CLI::App& command, const std::string& path) {
  for (const CLI::Option* option : command.get_options()) {
    if (!option->get_positional()) continue;
    const std::string& name = option->get_name();
    if (text == name + " is required")
      return "missing " + ShownArgumentName(name) + " (see " + path + " --help)";
    if (StartsWith(text, name + ": ")) return ShownArgumentName(name) + text.substr(name.size());
  }
  return text;
}

// "--names: At Most 1 required but received 2", "--include: 1 required GLOB missing".
std::string RephraseMismatch(const std::string& text) {
  const size_t colon = text.find(": ");
  if (colon == std::string::npos) return text;
  const std::string name = text.substr(0, colon);
  if (text.find("At Most", colon) != std::string::npos) return name + " is given more than once";
  if (text.find("missing", colon) != std::string::npos) return name + " needs a value";
  return text;
}

// "Could not convert: --json = x": a flag or number given a value it cannot take.
std::string RephraseConversion(const std::string& text) {
  const std::string start = "Could not convert: ";
  const size_t equals = text.find(" = ");
  if (!StartsWith(text, start) || equals == std::string::npos) return text;
  return text.substr(start.size(), equals - start.size()) + " cannot take the value \"" +
         text.substr(equals + 3) + "\"";
}

}  // namespace

std::string ShownArgumentName(const std::string& name) {
  if (name.empty() || name.front() == '-') return name;
  std::string shown = name;
  if (shown.size() > 1 && shown.back() == 's') shown.pop_back();
  std::transform(shown.begin(), shown.end(), shown.begin(),
                 [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  return shown;
}

std::string UsageErrorText(const CLI::ParseError& error, const CLI::App& app) {
  std::string path;
  const CLI::App& command = ParsedCommand(app, path);
  std::string text = WithoutMarks(error.what());
  const std::string kind = error.get_name();
  if (kind == "ArgumentMismatch") return RephraseMismatch(text);
  if (kind == "ConversionError") return RephraseConversion(text);
  return RenamePositional(text, command, path);
}

}  // namespace zond::cli
