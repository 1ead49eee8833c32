#include "archive/pack/pack_names.h"

#include <algorithm>
#include <cstdio>

#include "archive/output/output_path.h"
#include "platform/failure.h"

namespace zond {

std::string PackNameProblem(const std::string& name) {
  if (name.find('\n') != std::string::npos || name.find('\r') != std::string::npos)
    return "it holds a line break, which splits it in a name base";
  if (name.find('\0') != std::string::npos) return "it holds a NUL byte, which ends a name base";
  if (name.find('\\') != std::string::npos)
    return "it holds '\\', which unpack reads as a folder separator";
  if (name.rfind("\xEF\xBB\xBF", 0) == 0)
    return "it starts with a UTF-8 byte-order mark, which a name base drops";
  try {
    CheckSafeName(name);
  } catch (const Failure& failure) {
    return std::string("unpack would refuse it (") + failure.what() + ")";
  }
  return {};
}

std::vector<RefusedName> TakeUnpackableNames(std::vector<PackInput>& inputs) {
  std::vector<RefusedName> refused;
  std::erase_if(inputs, [&refused](const PackInput& input) {
    std::string problem = PackNameProblem(input.name);
    if (problem.empty()) return false;
    refused.push_back({input.name, std::move(problem)});
    return true;
  });
  return refused;
}

std::string QuotedName(const std::string& name) {
  std::string quoted = "\"";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\r') {
      quoted += "\\r";
    } else if (byte < 0x20 || byte == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      quoted += hex;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

}  // namespace zond
