#include "cli/literal_arguments.h"

namespace zond::cli {
namespace {

// A control character no one types: a word that starts with it is marked too, so taking one
// mark off gives back every word exactly.
constexpr char kMark = '\x01';
constexpr char kLeftName[] = "zond_words_left";

bool ParserWouldSplit(const std::string& word) {
  return word.size() >= 2 && word.front() == '[' && word.back() == ']';
}

std::string WithoutOneMark(const std::string& word) {
  return !word.empty() && word.front() == kMark ? word.substr(1) : word;
}

// The usage line without the hidden positional argument (the one hidden: its group is "").
class HiddenLeftFormatter : public CLI::Formatter {
 public:
  std::string make_option_usage(const CLI::Option* option) const override {
    return option->get_group().empty() ? std::string() : CLI::Formatter::make_option_usage(option);
  }
  std::string make_usage(const CLI::App* app, std::string name) const override {
    std::string usage = CLI::Formatter::make_usage(app, std::move(name));
    const size_t end = usage.find('\n');
    if (end != std::string::npos && end > 0 && usage[end - 1] == ' ') usage.erase(end - 1, 1);
    return usage;
  }
};

}  // namespace

std::vector<std::string> ProtectWords(std::vector<std::string> args) {
  for (size_t i = 1; i < args.size(); ++i) {
    if (ParserWouldSplit(args[i]) || (!args[i].empty() && args[i].front() == kMark))
      args[i].insert(args[i].begin(), kMark);
  }
  return args;
}

std::string WithoutMarks(std::string text) {
  std::erase(text, kMark);
  return text;
}

LiteralArguments::LiteralArguments(CLI::App& app) { Guard(app); }

void LiteralArguments::Guard(CLI::App& command) {
  const auto positional = [](const CLI::Option* option) { return option->get_positional(); };
  // The parser ends a command at "--" once its positional arguments are satisfied; one that
  // can never be keeps the rest within it. Added before the marks, so it loses them too.
  if (!command.get_options(positional).empty()) {
    std::vector<std::string>& left = left_.emplace_back();
    // Below the parser's "unlimited", of which it allows one optional positional argument.
    command.add_option(kLeftName, left)->expected(1, 1 << 20)->group("");
    command.formatter(std::make_shared<HiddenLeftFormatter>());
  }
  for (CLI::Option* option : command.get_options()) {
    option->transform(CLI::Validator(
        [](std::string& value) {
          value = WithoutOneMark(value);
          return std::string();
        },
        ""));
  }
  for (CLI::App* sub : command.get_subcommands({})) Guard(*sub);
}

void LiteralArguments::CheckNothingLeft() const {
  for (const std::vector<std::string>& left : left_) {
    if (!left.empty()) throw CLI::ExtrasError(left);
  }
}

}  // namespace zond::cli
