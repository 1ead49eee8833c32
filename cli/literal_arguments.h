// Every argument reaches its command as it was typed, whatever the parser (CLI11) would make of
// some words by itself: a word in brackets ("[]", "[a,b]") given to an argument of many values
// would be split at its commas or dropped, and "--" after a command's first positional argument
// would end the command instead of making every later word a positional one.
//
// ProtectWords hides each bracketed word (and each word that starts with the mark itself)
// behind a mark; a LiteralArguments made over the parser's commands takes the mark off every
// value again, and gives each command that has positional arguments a hidden last one, which
// keeps "--" within the command. After the parse, CheckNothingLeft reports the words after
// "--" that the command has no place for.
#pragma once

#include <CLI/CLI.hpp>

#include <deque>
#include <string>
#include <vector>

namespace zond::cli {

// args[0] is the program's name and stays as it is.
std::vector<std::string> ProtectWords(std::vector<std::string> args);

// The text with every mark taken out (for the parser's messages, which quote words).
std::string WithoutMarks(std::string text);

class LiteralArguments {
 public:
  // Over `app` and all its subcommands, nested; made after every option is added.
  explicit LiteralArguments(CLI::App& app);
  LiteralArguments(const LiteralArguments&) = delete;
  LiteralArguments& operator=(const LiteralArguments&) = delete;

  // Throws CLI::ExtrasError for words that only the hidden positional argument took.
  void CheckNothingLeft() const;

 private:
  void Guard(CLI::App& command);
  std::deque<std::vector<std::string>> left_;  // one per guarded command, never moved
};

}  // namespace zond::cli
