#include "cli/glob_matcher.h"

#include <algorithm>

namespace zond::cli {
namespace {

// Backtracking match; patterns are short, and each `*` or `**` restarts at most once per
// position of the name, so this stays cheap for entry names.
bool MatchFrom(std::string_view p, std::string_view n) {
  while (!p.empty()) {
    if (p.substr(0, 2) == "**") {
      std::string_view rest = p.substr(2);
      // "**/" may also stand for no folder at all: "a/**/b" matches "a/b".
      if (!rest.empty() && rest.front() == '/' && MatchFrom(rest.substr(1), n)) return true;
      for (size_t i = 0; i <= n.size(); ++i) {
        if (MatchFrom(rest, n.substr(i))) return true;
      }
      return false;
    }
    if (p.front() == '*') {
      std::string_view rest = p.substr(1);
      for (size_t i = 0; i <= n.size(); ++i) {
        if (MatchFrom(rest, n.substr(i))) return true;
        if (i < n.size() && n[i] == '/') break;
      }
      return false;
    }
    if (n.empty()) return false;
    if (p.front() == '?' ? n.front() == '/' : p.front() != n.front()) return false;
    p.remove_prefix(1);
    n.remove_prefix(1);
  }
  return n.empty();
}

bool MatchesAny(const std::vector<std::string>& patterns, std::string_view name) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [name](const std::string& p) { return GlobMatches(p, name); });
}

}  // namespace

bool GlobMatches(std::string_view pattern, std::string_view name) {
  return MatchFrom(pattern, name);
}

bool EntryFilter::Selects(std::string_view name) const {
  if (!includes_.empty() && !MatchesAny(includes_, name)) return false;
  return !MatchesAny(excludes_, name);
}

}  // namespace zond::cli
