// The line splitting of the name base file: CR, LF and CR LF breaks, NUL ends the text.
#include "namebase/name_base.h"
#include "namebase/pacer.h"

namespace zond {

std::vector<std::string> SplitLines(std::string_view bytes, const std::function<void()>& pause) {
  bytes = bytes.substr(0, bytes.find('\0'));
  std::vector<std::string> lines;
  Pacer pacer(pause);
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') continue;
    pacer.Step();
    lines.emplace_back(bytes.substr(start, i - start));
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;  // CR LF is one break
    start = i + 1;
  }
  if (start < bytes.size()) lines.emplace_back(bytes.substr(start));  // no break after it
  return lines;
}

}  // namespace zond
