// The words a mistyped one was most likely meant to be, for a "did you mean" line: those at the
// fewest edits from it (a letter added, dropped, changed, or two neighbours swapped; case
// ignored), and only within two edits and fewer than the typed word's own letters, so that a
// word unlike all of them suggests none.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zond::cli {

// In the order of `words`; empty when none is near enough.
std::vector<std::string> SimilarWords(std::string_view typed, const std::vector<std::string>& words);

}  // namespace zond::cli
