// zond hash [NAME...]: "HEX8<TAB>NAME" for each name; without names, one name per line from
// standard input (lines split as the name base splits them).
#include <iterator>
#include <memory>

#include "cli/command.h"
#include "namebase/hash_name.h"
#include "namebase/split_lines.h"

namespace zond::cli {

CommandRunner SetupHashCommand(CLI::App& command) {
  auto names = std::make_shared<std::vector<std::string>>();
  command.add_option("name", *names, "Names to hash (default: lines of standard input)");
  return [names](const ZondConsole& console) {
    std::vector<std::string> input = *names;
    if (input.empty()) {
      const std::string text{std::istreambuf_iterator<char>(console.in), {}};
      input = SplitLines(text);
    }
    std::string lines;
    for (const std::string& name : input) lines += Hex8(HashName(name)) + '\t' + name + '\n';
    console.out << lines;
    return kExitSuccess;
  };
}

}  // namespace zond::cli
