#include "cli/zond_cli.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/default_name_base.h"
#include "cli/literal_arguments.h"
#include "cli/similar_words.h"
#include "cli/usage_text.h"
#include "cli/version_text.h"
#include "platform/failure.h"

#ifndef ZOND_VERSION
#define ZOND_VERSION "0.0.0"
#endif

namespace zond::cli {
namespace {

constexpr CommandSpec kCommands[] = {
    {"list", "", "List the entries of one or more archives: name, offset, packed size, size",
     SetupListCommand},
    {"unpack", "", "Unpack the entries of one or more archives into folders (or to standard output)",
     SetupUnpackCommand},
    {"hash", "", "Print the hash of each name (no NAME: one name per line from standard input)",
     SetupHashCommand},
    {"pack", "", "Build an archive from every regular file under a folder", SetupPackCommand},
    {"verify", "",
     "Read every entry of an archive to its stream's end (unpack looks at most 1 MiB past an "
     "entry's size) and report what is wrong",
     SetupVerifyCommand},
#if !defined(_WIN32)
    // Linux: zond.exe keeps the commands of the Windows tool's time.
    {"mount", "",
     "Show archives as a read-only file system (FUSE): the tree unpack writes, nothing written",
     SetupMountCommand},
    {"diff", "", "Compare two archives entry by entry: added, removed, changed",
     SetupDiffCommand},
#endif
    {"names", "work on name lists",
     "Name lists: check LIST ARCHIVE... | merge LIST... -o OUT | harvest ARCHIVE... -o FOUND "
     "(zond names COMMAND --help)",
     SetupNamesCommand},
};

constexpr char kNamesFooter[] =
    "Without --names the name base is the first there of: the file ZOND_NAMES names;\n"
    "  zond/FileNames.list in the config folder ($XDG_CONFIG_HOME or ~/.config; not on Windows);\n"
    "  Projects/FileNames.list beside the zond executable. zond --version says which; with none\n"
    "  every entry name is unknown (__Unknown/HASH).\n";
constexpr char kExitFooter[] =
    "Exit status: 0 success, 1 a failure, 2 a usage error, 130, 143 or 129 after SIGINT,\n"
    "SIGTERM or SIGHUP (temporary files removed).";

std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  for (const CommandSpec& spec : kCommands) names.push_back(spec.name);
  return names;
}

// "a", "a and b", "a, b and c" (`last` "or": "a, b or c").
std::string SpokenList(const std::vector<std::string>& words, const char* last) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i)
    text += (i == 0 ? "" : i + 1 == words.size() ? std::string(" ") + last + " " : ", ") + words[i];
  return text;
}

// "zond VERSION: list, unpack, hash, pack and verify ZOND archives, and work on name lists":
// the verbs by name, then the commands with a headline of their own.
std::string TopDescription() {
  std::vector<std::string> verbs;
  std::string others;
  for (const CommandSpec& spec : kCommands) {
    if (*spec.headline == '\0') verbs.push_back(spec.name);
    else others += std::string(", and ") + spec.headline;
  }
  return "zond " ZOND_VERSION ": " + SpokenList(verbs, "and") + " ZOND archives" + others;
}

// "Unknown command "lsit"", then the commands it may have meant: "Did you mean "list"?".
void ReportUnknownCommand(const std::string& word, const ZondConsole& console) {
  ReportError(console, "Unknown command \"" + word + "\"");
  std::vector<std::string> similar = SimilarWords(word, CommandNames());
  if (similar.empty()) return;
  for (std::string& name : similar) name = '"' + name + '"';
  console.err << "Did you mean " << SpokenList(similar, "or") << "?\n";
}

// The help of the command the parse reached (`zond names` alone: that of names); at the top
// every command's options, or only the commands (`mode` Normal: the usage of `zond` alone).
std::string HelpOf(const CLI::App& app, CLI::AppFormatMode mode = CLI::AppFormatMode::All) {
  const bool top = app.get_subcommands().empty();
  std::string help = top ? app.help("", mode) : app.help();
  // A subcommand's footer comes without its line break.
  if (help.empty() || help.back() != '\n') help += '\n';
  return help;
}

int ReportUsage(const CLI::App& app, const CLI::ParseError& e, const ZondConsole& console) {
  const std::string name = e.get_name();
  if (name == "CallForHelp") {
    console.out << HelpOf(app);
    return kExitSuccess;
  }
  // A command that needs a command after it (zond, zond names) given none: its usage, the
  // commands with a line each, as a usage error.
  if (name == "RequiredError" && std::string(e.what()) == "A subcommand is required") {
    console.out << HelpOf(app, CLI::AppFormatMode::Normal);
    return kExitUsage;
  }
  if (name == "CallForVersion") {
    console.out << e.what() << '\n';
    return kExitSuccess;
  }
  ReportError(console, UsageErrorText(e, app));
  return kExitUsage;
}

// The options and positional arguments that name a file or folder: an empty value would be
// taken for none given (or make a library speak of an empty path), so it is a usage error.
constexpr const char* kPathArguments[] = {"--names", "--output", "--names-out", "archive",
                                          "archives", "list", "lists", "dir"};

void RefuseEmptyPaths(CLI::App& command) {
  for (CLI::Option* option : command.get_options()) {
    if (std::find(std::begin(kPathArguments), std::end(kPathArguments), option->get_name()) ==
        std::end(kPathArguments))
      continue;
    option->check(CLI::Validator(
        [](std::string& value) { return value.empty() ? std::string("an empty path names no file") : std::string(); },
        ""));
  }
  for (CLI::App* sub : command.get_subcommands({})) RefuseEmptyPaths(*sub);
}

// `zond help [COMMAND...]`: the words of `zond COMMAND... --help`.
std::vector<std::string> WithHelpWord(std::vector<std::string> args) {
  if (args.size() < 2 || args[1] != "help") return args;
  args.erase(args.begin() + 1);
  args.push_back("--help");
  return args;
}

// The name base's note (inherited from the app's footer, maybe after a command's own text)
// only where there is a --names option; nested commands (names check) alike.
void KeepNamesNoteWhereNamesAre(CLI::App& command) {
  if (command.get_option_no_throw("--names") == nullptr) {
    std::string footer = command.get_footer();
    const size_t note = footer.find(kNamesFooter);
    if (note != std::string::npos) footer.erase(note, std::string(kNamesFooter).size());
    command.footer(footer);
  }
  for (CLI::App* sub : command.get_subcommands({})) KeepNamesNoteWhereNamesAre(*sub);
}

int RunCommandLine(std::vector<std::string> args, const ZondConsole& console) {
  CLI::App app(TopDescription(), "zond");
  app.set_version_flag(
      "-V,--version", [&console] { return VersionText() + "\n" + DefaultNameBaseLine(console); },
      "Print the version, the versions of the libraries used and the name base used without "
      "--names, and exit");
  app.footer(std::string(kNamesFooter) + kExitFooter);
  app.require_subcommand(1);
  // Paths like /tmp/a.zond are arguments, not Windows-style "/option"s (CLI11's default there).
  app.allow_windows_style_options(false);
  std::map<const CLI::App*, CommandRunner> runners;
  for (const CommandSpec& spec : kCommands) {
    CLI::App* command = app.add_subcommand(spec.name, spec.description);
    runners[command] = spec.setup(*command);
    KeepNamesNoteWhereNamesAre(*command);
  }
  // The top's own line, after the commands took the footer they share.
  app.footer("Each command's options: zond help COMMAND, or zond COMMAND --help.\n" + app.get_footer());
  RefuseEmptyPaths(app);
  const LiteralArguments literal(app);
  args = WithHelpWord(std::move(args));
  const std::vector<std::string> names = CommandNames();
  if (args.size() > 1 && !args[1].empty() && args[1][0] != '-' &&
      std::find(names.begin(), names.end(), args[1]) == names.end()) {
    ReportUnknownCommand(args[1], console);
    return kExitUsage;
  }
  const std::vector<std::string> words = ProtectWords(std::move(args));
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
    literal.CheckNothingLeft();
  } catch (const CLI::ParseError& e) {
    return ReportUsage(app, e, console);
  }
  try {
    return runners.at(app.get_subcommands().front())(console);
  } catch (const std::exception&) {
    ReportError(console, DetailedFailureText(std::current_exception()));
  }
  return kExitFailure;
}

// Whatever the command did, output that did not reach standard output makes the run fail.
int CheckStandardOutput(const ZondConsole& console, int status) {
  if (console.out.flush()) return status;
  const std::string reason = console.out_failure ? console.out_failure() : std::string();
  ReportError(console, "standard output: " + (reason.empty() ? kStreamWriteError : reason));
  return status == kExitSuccess ? kExitFailure : status;
}

}  // namespace

int RunZond(int argc, const char* const* argv, const ZondConsole& console) {
  return RunZond(std::vector<std::string>(argv, argv + argc), console);
}

int RunZond(const std::vector<std::string>& args, const ZondConsole& console) {
  return CheckStandardOutput(console, RunCommandLine(args, console));
}

}  // namespace zond::cli
