// zond hash [NAME...] [--name-encoding ENC]: "HEX8<TAB>NAME" for each name; without names, one
// name per line from standard input (lines split as the name base splits them). With ENC the
// hash is over the name written in ENC, as a name base in that encoding holds it (the name
// given in UTF-8 is printed as given); a name ENC cannot write is reported and the rest hashed.
#include <iterator>
#include <memory>
#include <optional>

#include "cli/command.h"
#include "cli/name_base_option.h"
#include "namebase/hash_name.h"
#include "namebase/split_lines.h"
#include "platform/text.h"

namespace zond::cli {

CommandRunner SetupHashCommand(CLI::App& command) {
  auto names = std::make_shared<std::vector<std::string>>();
  auto encoding = std::make_shared<std::string>();
  command.add_option("name", *names, "Names to hash (default: lines of standard input)");
  command.add_option("--name-encoding", *encoding,
                     "Hash each name as a name base in this encoding holds it (cp1251, "
                     "windows-1252, koi8-r, ...): the name, given in UTF-8, is written in it "
                     "first; one it cannot write is an error")
      ->type_name("ENC")
      ->check(CLI::Validator([](std::string& name) { return NameEncodingProblem(name); }, ""));
  return [names, encoding](const ZondConsole& console) {
    std::vector<std::string> input = *names;
    if (input.empty()) {
      const std::string text{std::istreambuf_iterator<char>(console.in), {}};
      input = SplitLines(text);
    }
    std::optional<platform::TextEncoder> encoder;
    if (!encoding->empty()) encoder.emplace(*encoding);
    int status = kExitSuccess;
    std::string lines;
    for (const std::string& name : input) {
      const std::optional<std::string> bytes = encoder ? encoder->FromUtf8(name) : name;
      if (!bytes) {
        ReportError(console, "\"" + name + "\" " +
                                 (platform::IsUtf8(name) ? "cannot be written in " + *encoding : "is not UTF-8"));
        status = kExitFailure;
        continue;
      }
      lines += Hex8(HashName(*bytes)) + '\t' + name + '\n';
    }
    console.out << lines;
    return status;
  };
}

}  // namespace zond::cli
