// The man page and the shell completions against `zond ... --help`, so that none can drift
// from the options the program takes: every command (found through the help, nested ones
// too) has a man subsection titled "zond COMMAND ...", a bash completion line
// "COMMAND) opts='...'" and a zsh block "(COMMAND)" ... ";;" of one option spec a line, each
// naming exactly the options of `zond COMMAND --help` (the man page documents -h/--help once,
// under OPTIONS). ZOND_MAN_PAGE, ZOND_BASH_COMPLETION and ZOND_ZSH_COMPLETION name the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "cli/testing/zond_runner.h"

namespace zond::cli {
namespace {

using Options = std::set<std::string>;

std::string ReadText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Help(const std::string& command) {
  std::vector<std::string> args;
  std::istringstream words(command);
  for (std::string w; words >> w;) args.push_back(w);
  args.push_back("--help");
  const testing::ZondResult r = testing::ZondRunner()(args);
  EXPECT_EQ(r.status, 0) << command;
  return r.out;
}

// The options of a help text: the first field of each line of its "Options:" part, split at
// ',' ("-o,--output TEXT" gives -o and --output).
Options HelpOptions(const std::string& help) {
  Options options;
  bool in_options = false;
  static const std::regex kOptionLine(R"(^\s+(-[^\s]+))");
  for (const std::string& line : Lines(help)) {
    if (line == "Options:") in_options = true;
    else if (line.empty() || line.back() == ':') in_options = line.empty() ? false : in_options;
    std::smatch m;
    if (!in_options || !std::regex_search(line, m, kOptionLine)) continue;
    std::istringstream names(m[1].str());
    for (std::string name; std::getline(names, name, ',');) options.insert(name);
  }
  return options;
}

// The commands under a help text's "Subcommands:": at the start of the line in the top help,
// indented by two in a command's own help.
std::vector<std::string> HelpCommands(const std::string& help, bool top) {
  std::vector<std::string> commands;
  bool in_commands = false;
  const std::regex line_of_command(top ? R"(^([a-z][a-z0-9-]*)$)" : R"(^  ([a-z][a-z0-9-]*)\s)");
  for (const std::string& line : Lines(help)) {
    if (line == "Subcommands:") in_commands = true;
    else if (line.size() > 1 && line.back() == ':' && line[0] != ' ') in_commands = line == "Subcommands:";
    std::smatch m;
    if (in_commands && std::regex_search(line, m, line_of_command)) commands.push_back(m[1]);
  }
  return commands;
}

// Every command, nested ones as "names check".
std::vector<std::string> AllCommands() {
  std::vector<std::string> all, pending = HelpCommands(Help(""), true);
  while (!pending.empty()) {
    const std::string command = pending.back();
    pending.pop_back();
    all.push_back(command);
    for (const std::string& sub : HelpCommands(Help(command), false)) pending.push_back(command + " " + sub);
  }
  std::sort(all.begin(), all.end());
  return all;
}

// The man page's subsection of a command: from `.SS "zond COMMAND` to the next .SS or .SH
// (a nested command's subsection "zond COMMAND SUB ..." is not part of it).
std::string ManSection(const std::string& man, const std::string& title) {
  std::string section;
  bool inside = false;
  for (const std::string& line : Lines(man)) {
    if (line.rfind(".SS", 0) == 0 || line.rfind(".SH", 0) == 0) {
      const std::string head = ".SS \"zond " + title;
      // "zond names check ..." is a section of its own, not part of "zond names": a title
      // word after the command names a nested command.
      const bool nested = line.size() > head.size() + 1 && line[head.size()] == ' ' &&
                          std::islower(static_cast<unsigned char>(line[head.size() + 1]));
      inside = line.rfind(head, 0) == 0 && !nested &&
               (line.size() == head.size() ||
                std::string(" \"\\").find(line[head.size()]) != std::string::npos);
      if (inside) continue;
    }
    if (inside) section += line + '\n';
  }
  return section;
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// The options a roff text names: "\-" runs such as "\-\-keep\-going", not preceded by a letter
// or digit ("big\-endian" is prose).
Options RoffOptions(const std::string& roff) {
  Options options;
  static const std::regex kRoffOption(R"((\\-(?:\\-)?[A-Za-z][A-Za-z0-9]*(?:\\-[A-Za-z0-9]+)*))");
  for (auto it = std::sregex_iterator(roff.begin(), roff.end(), kRoffOption); it != std::sregex_iterator(); ++it) {
    const size_t at = static_cast<size_t>(it->position(0));
    if (at > 0 && (IsWordChar(roff[at - 1]) || roff[at - 1] == '-')) continue;
    options.insert(std::regex_replace(it->str(), std::regex(R"(\\-)"), "-"));
  }
  return options;
}

// The words of the completion's "COMMAND) opts='...'" line.
std::optional<Options> CompletionOptions(const std::string& completion, const std::string& command) {
  const std::regex line("^\\s*'?" + command + "'?\\) opts='([^']*)'");
  for (const std::string& text : Lines(completion)) {
    std::smatch m;
    if (!std::regex_search(text, m, line)) continue;
    Options options;
    std::istringstream words(m[1].str());
    for (std::string w; words >> w;) options.insert(w);
    return options;
  }
  return std::nullopt;
}

// The options of the zsh completion's block "(COMMAND)" ... ";;": the option at the start of
// each spec line ('--names=[...]', "-o+[...]", '*--include=[...]').
std::optional<Options> ZshOptions(const std::string& completion, const std::string& command) {
  static const std::regex kSpec(R"(^\s*['"]\*?(--?[A-Za-z][A-Za-z0-9-]*))");
  std::optional<Options> options;
  for (const std::string& line : Lines(completion)) {
    if (!options) {
      if (std::regex_search(line, std::regex("^\\s*\\('?" + command + "'?\\)\\s*$"))) options.emplace();
      continue;
    }
    if (line.find(";;") != std::string::npos) break;
    std::smatch m;
    if (std::regex_search(line, m, kSpec)) options->insert(m[1]);
  }
  return options;
}

Options Without(Options options, const Options& removed) {
  for (const std::string& r : removed) options.erase(r);
  return options;
}

const Options kHelpOptions = {"-h", "--help"};

TEST(ZondDocs, FindsTheCommandsAndTheirOptions) {
  // The parsing above must see what is there, or the checks below would pass on nothing.
  const std::vector<std::string> commands = AllCommands();
  for (const char* c : {"hash", "list", "pack", "unpack", "verify"})
    EXPECT_NE(std::find(commands.begin(), commands.end(), c), commands.end()) << c;
  const Options unpack = HelpOptions(Help("unpack"));
  for (const char* o : {"-o", "--output", "--names", "-j", "--jobs", "--keep-going", "-h"})
    EXPECT_EQ(unpack.count(o), 1u) << o;
  EXPECT_EQ(RoffOptions(".B \\-\\-names\\-out\nbig\\-endian \\-o\n"), (Options{"--names-out", "-o"}));
}

TEST(ZondDocs, ManPageNamesEveryOptionOfEveryCommand) {
  const std::string man = ReadText(ZOND_MAN_PAGE);
  for (const std::string& command : AllCommands()) {
    const std::string section = ManSection(man, command);
    ASSERT_FALSE(section.empty()) << "no .SS \"zond " << command << " ...\" in the man page";
    EXPECT_EQ(RoffOptions(section), Without(HelpOptions(Help(command)), kHelpOptions))
        << "zond " << command << ": man page (left) vs --help (right)";
  }
  const Options top = RoffOptions(ManSection(man, "") + [&] {
    // The OPTIONS section: from ".SH OPTIONS" to the next .SH.
    const size_t from = man.find("\n.SH OPTIONS\n");
    return from == std::string::npos ? std::string() : man.substr(from, man.find("\n.SH ", from + 1) - from);
  }());
  EXPECT_EQ(top, HelpOptions(Help(""))) << "OPTIONS (left) vs zond --help (right)";
}

TEST(ZondDocs, BashCompletionOffersEveryOptionOfEveryCommand) {
  const std::string completion = ReadText(ZOND_BASH_COMPLETION);
  for (const std::string& command : AllCommands()) {
    const std::optional<Options> offered = CompletionOptions(completion, command);
    ASSERT_TRUE(offered) << "no \"" << command << ") opts='...'\" line in the completion";
    EXPECT_EQ(*offered, HelpOptions(Help(command))) << "zond " << command << ": completion vs --help";
  }
  for (const std::string& option : HelpOptions(Help("")))
    EXPECT_NE(completion.find(" " + option), std::string::npos) << option;
  for (const std::string& command : HelpCommands(Help(""), true))
    EXPECT_NE(completion.find(" " + command), std::string::npos) << command;
}

TEST(ZondDocs, ZshCompletionOffersEveryOptionOfEveryCommand) {
  const std::string completion = ReadText(ZOND_ZSH_COMPLETION);
  EXPECT_EQ(ZshOptions("  (x)\n    '--a=[..]' \\\n    \"-b+[..]\" \\\n  '*--c=[..]'\n  ;;\n  '--d'\n", "x"),
            (Options{"--a", "-b", "--c"}));
  for (const std::string& command : AllCommands()) {
    const std::optional<Options> offered = ZshOptions(completion, command);
    ASSERT_TRUE(offered) << "no \"(" << command << ")\" block in the zsh completion";
    EXPECT_EQ(*offered, HelpOptions(Help(command))) << "zond " << command << ": zsh vs --help";
  }
  for (const std::string& option : HelpOptions(Help("")))
    EXPECT_NE(completion.find("'" + option + "["), std::string::npos) << option;
  for (const std::string& command : HelpCommands(Help(""), true))
    EXPECT_NE(completion.find("'" + command + ":"), std::string::npos) << command;
}

}  // namespace
}  // namespace zond::cli
