// The line splitting of the name base file: CR, LF and CR LF breaks, NUL ends the text, a
// UTF-8 byte-order mark at the very start is no part of the first line.
#include "namebase/split_lines.h"

#include <optional>

#include "platform/work_pauses.h"

namespace zond {

namespace {

// What Notepad writes before the text; no real path starts with it.
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::vector<std::string> SplitLines(std::string_view bytes, const std::function<void()>& pause) {
  if (bytes.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark)
    bytes.remove_prefix(kUtf8ByteOrderMark.size());
  bytes = bytes.substr(0, bytes.find('\0'));
  std::vector<std::string> lines;
  std::optional<platform::WorkPauses> pausing;
  if (pause) pausing.emplace(pause);
  platform::PacedSteps steps;
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') continue;
    steps.Step();
    lines.emplace_back(bytes.substr(start, i - start));
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;  // CR LF is one break
    start = i + 1;
  }
  if (start < bytes.size()) lines.emplace_back(bytes.substr(start));  // no break after it
  return lines;
}

}  // namespace zond
