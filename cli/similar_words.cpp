#include "cli/similar_words.h"

#include <algorithm>
#include <cctype>

namespace zond::cli {
namespace {

constexpr size_t kMostEdits = 2;

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Edits from a to b (the optimal string alignment distance), case ignored.
size_t EditsBetween(std::string_view a, std::string_view b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t changed = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + changed});
      if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) && Lower(a[i - 2]) == Lower(b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::vector<std::string> SimilarWords(std::string_view typed, const std::vector<std::string>& words) {
  if (typed.empty()) return {};
  size_t fewest = std::min(kMostEdits, typed.size() - 1);  // the farthest a suggestion may be
  std::vector<std::string> nearest;
  for (const std::string& word : words) {
    // At least the difference in length apart: a long argument is not compared letter by letter.
    const size_t apart = typed.size() > word.size() ? typed.size() - word.size() : word.size() - typed.size();
    if (apart > fewest) continue;
    const size_t edits = EditsBetween(typed, word);
    if (edits > fewest) continue;
    if (edits < fewest) nearest.clear(), fewest = edits;
    nearest.push_back(word);
  }
  return nearest;
}

}  // namespace zond::cli
