// The line splitting of the name base file: CR, LF and CR LF breaks, NUL ends the text.
#include "namebase/name_base.h"

namespace zond {

std::vector<std::string> SplitLines(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') continue;
    lines.emplace_back(bytes.substr(start, i - start));
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;  // CR LF is one break
    start = i + 1;
  }
  if (start < bytes.size()) lines.emplace_back(bytes.substr(start));  // no break after it
  return lines;
}

}  // namespace zond
