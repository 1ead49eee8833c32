// SplitLines over the one splitting loop.
#include "namebase/split_lines.h"

#include <optional>

namespace zond {

namespace {

// What Notepad writes before the text; no real path starts with it.
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::string_view AfterUtf8ByteOrderMark(std::string_view bytes) {
  if (bytes.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark)
    bytes.remove_prefix(kUtf8ByteOrderMark.size());
  return bytes;
}

std::vector<std::string> SplitLines(std::string_view bytes, const std::function<void()>& pause) {
  std::optional<platform::WorkPauses> pausing;
  if (pause) pausing.emplace(pause);
  const std::string_view text = AfterUtf8ByteOrderMark(bytes);
  std::vector<std::string> lines;
  ForEachLine(text, [&](size_t offset, size_t size) { lines.emplace_back(text.substr(offset, size)); });
  return lines;
}

}  // namespace zond
