// SplitLines over the one splitting loop, after the text is made (UTF-16 turned into UTF-8).
#include "namebase/split_lines.h"

#include <optional>

#include "namebase/utf16_text.h"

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
  platform::LargeBytes decoded;
  std::string_view text = AfterUtf8ByteOrderMark(bytes);
  if (const Utf16Order order = Utf16ByteOrderOf(bytes); order != Utf16Order::kNone) {
    decoded = Utf16ToUtf8(bytes, order);
    text = std::string_view(decoded.data(), decoded.size());
  }
  std::vector<std::string> lines;
  ForEachLine(text, [&](size_t offset, size_t size) { lines.emplace_back(text.substr(offset, size)); });
  return lines;
}

}  // namespace zond
