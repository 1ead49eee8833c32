// The parser's (CLI11's) usage errors in the words of the help: a positional argument by the
// name its usage line gives it ("missing ARCHIVE", not "archives is required"), an option given
// twice or without its value said plainly, and no mark of literal_arguments.h left in a word.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace zond::cli {

// The command that was being parsed ("zond names check") is the deepest one `app` started.
std::string UsageErrorText(const CLI::ParseError& error, const CLI::App& app);

// "ARCHIVE" for the positional argument "archive" or "archives"; an option's name as it is.
std::string ShownArgumentName(const std::string& name);

}  // namespace zond::cli
