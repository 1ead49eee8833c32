// The lines of a name list's text: CR, LF or CR LF end a line, LF CR is two breaks; a final
// break adds no line; a NUL ends the text; a UTF-8 byte-order mark at the very start is skipped
// (only there: the same bytes later in the text stay in their line).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zond {

// `pause` (may be empty) is called at least every 50 ms of work.
std::vector<std::string> SplitLines(std::string_view bytes, const std::function<void()>& pause = {});

}  // namespace zond
