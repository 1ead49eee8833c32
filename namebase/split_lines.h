// The lines of a name list's text: CR, LF or CR LF end a line, LF CR is two breaks; a final
// break adds no line; a NUL ends the text; a UTF-8 byte-order mark at the very start is skipped
// (only there: the same bytes later in the text stay in their line); a list saved as UTF-16
// (by its byte-order mark) is split as its UTF-8 text (namebase/utf16_text.h).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/work_pauses.h"

namespace zond {

// `pause` (may be empty) is called at least every 50 ms of work.
std::vector<std::string> SplitLines(std::string_view bytes, const std::function<void()>& pause = {});

// The bytes of a list that is not UTF-16 after a UTF-8 byte-order mark at the very start.
std::string_view AfterUtf8ByteOrderMark(std::string_view bytes);

// The one splitting loop: on_line(offset, size) for each line of `text` in order (offsets into
// `text`), up to its first NUL; PacedSteps between the lines.
template <typename OnLine>
void ForEachLine(std::string_view text, OnLine on_line) {
  platform::PacedSteps steps;
  size_t start = 0;
  size_t i = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0') break;
    if (c != '\r' && c != '\n') continue;
    steps.Step();
    on_line(start, i - start);
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;  // CR LF is one break
    start = i + 1;
  }
  if (start < i) on_line(start, i - start);  // no break after it
}

}  // namespace zond
