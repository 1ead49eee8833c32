// The helpers every command shares: the whole-number check, counted nouns, the error line.
#include "cli/command.h"

#include <ostream>

namespace zond::cli {

CLI::Validator WholeNumber() {
  return CLI::Validator(
      [](std::string& text) {
        // CLI11 takes an empty string from a validator as success and other text as the error
        // message. An empty argument fails, and so do "-1" and "+5", because signs are not digits.
        const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
        return digits ? std::string() : text + " is not a whole number";
      },
      "");
}

std::string Counted(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

void ReportError(const ZondConsole& console, const std::string& message) {
  console.err << "zond: " << message << '\n';
}

bool NamesItsFile(const std::string& message) {
  // With position 0, rfind can match only at the start, making this a prefix test.
  return message.rfind("Cannot open file \"", 0) == 0 || message.rfind("Cannot create file \"", 0) == 0;
}

}  // namespace zond::cli
