/*
 * Decides whether an entry name can be packed and words the reason when it cannot. PackNameProblem
 * runs its checks in a fixed order and returns the first hit as a message, and TakeUnpackableNames
 * applies it to a whole input list. QuotedName makes names printable on one line, also inside
 * these messages.
 */
#include "archive/pack/pack_names.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "archive/output/output_path.h"
#include "platform/failure.h"

namespace zond {

namespace {

// The first character that no Windows file name holds, as a message; "" when there is none.
std::string WindowsCannotHold(const std::string& name) {
  for (const char c : name) {
    // Where char is signed, a UTF-8 byte of 0x80 or above is negative and would pass for a control
    // byte without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20) return "it holds a control byte, " + QuotedName(std::string(1, c)) + ", which no Windows file name holds";
    if (std::string_view("\"*<>?|").find(c) != std::string_view::npos)
      return std::string("it holds '") + c + "', which no Windows file name holds";
  }
  return {};
}

// A part that ends in a dot or a blank: Windows drops them, so the Windows programs would
// write another name ("dot." as "dot").
bool HasPartEndingInDotOrBlank(const std::string& name) {
  for (size_t end = name.find('/'); ; end = name.find('/', end + 1)) {
    // For an empty part at the start, or an empty name, the subtraction wraps to the largest
    // size_t, and the bounds test below skips it. In "dir./f.txt" the slash is at 4, so last is 3,
    // the dot.
    const size_t last = (end == std::string::npos ? name.size() : end) - 1;
    if (last < name.size() && (name[last] == '.' || name[last] == ' ')) {
      // "." alone is the folder itself, not a name of its own.
      const bool lone_dot = name[last] == '.' && (last == 0 || name[last - 1] == '/');
      if (!lone_dot) return true;
    }
    if (end == std::string::npos) return false;
  }
}

}  // namespace

// The order decides which reason is given: a name with both a line break and a '?' reports the
// line break.
std::string PackNameProblem(const std::string& name) {
  if (name.find('\n') != std::string::npos || name.find('\r') != std::string::npos)
    return "it holds a line break, which splits it in a name base";
  if (name.find('\0') != std::string::npos) return "it holds a NUL byte, which ends a name base";
  if (name.find('\\') != std::string::npos)
    return "it holds '\\', which unpack reads as a folder separator";
  if (name.rfind("\xEF\xBB\xBF", 0) == 0)
    return "it starts with a UTF-8 byte-order mark, which a name base drops";
  if (std::string problem = WindowsCannotHold(name); !problem.empty()) return problem;
  try {
    // Signals a refusal by throwing, so the Failure is turned into text here and one bad name does
    // not end the call.
    CheckSafeName(name);
  } catch (const Failure& failure) {
    return std::string("unpack would refuse it (") + failure.what() + ")";
  }
  if (HasPartEndingInDotOrBlank(name))
    return "a part of it ends in a dot or a blank, which the Windows programs drop";
  return {};
}

std::vector<RefusedName> TakeUnpackableNames(std::vector<PackInput>& inputs) {
  std::vector<RefusedName> refused;
  // The predicate also records each refusal. erase_if keeps the remaining inputs in order, and
  // refused follows input order too.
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
      // Bytes from 0x80 up are copied as they are, which keeps UTF-8 names readable.
      quoted += c;
    }
  }
  return quoted + "\"";
}

}  // namespace zond
