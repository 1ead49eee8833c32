#include "cli/glob_matcher.h"

#include <algorithm>

namespace zond::cli {
namespace {

// A class "[...]" at the start of p: its length up to and with the closing ']' (0 when
// there is none, and the '[' is then an ordinary character), and whether it takes c.
// "[!...]" and "[^...]" take the characters not listed; "a-z" is a range of byte values; a
// ']' right after the opening (and after '!' or '^') is listed, not the end.
size_t ClassLength(std::string_view p) {
  size_t i = 1;
  if (i < p.size() && (p[i] == '!' || p[i] == '^')) ++i;
  if (i < p.size() && p[i] == ']') ++i;
  const size_t close = p.find(']', i);
  return close == std::string_view::npos ? 0 : close + 1;
}

bool ClassTakes(std::string_view cls, unsigned char c) {
  cls = cls.substr(1, cls.size() - 2);  // without the brackets
  const bool negated = !cls.empty() && (cls.front() == '!' || cls.front() == '^');
  if (negated) cls.remove_prefix(1);
  bool listed = false;
  for (size_t i = 0; i < cls.size(); ++i) {
    const auto low = static_cast<unsigned char>(cls[i]);
    if (i + 2 < cls.size() && cls[i + 1] == '-') {
      listed = listed || (low <= c && c <= static_cast<unsigned char>(cls[i + 2]));
      i += 2;
    } else {
      listed = listed || low == c;
    }
  }
  return listed != negated;
}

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
    const size_t class_length = p.front() == '[' ? ClassLength(p) : 0;
    if (class_length > 0) {
      // A class, like '?', never matches the separator.
      if (n.front() == '/' || !ClassTakes(p.substr(0, class_length), n.front())) return false;
      p.remove_prefix(class_length);
      n.remove_prefix(1);
      continue;
    }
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

bool EntryFilter::Selects(std::string_view name, std::vector<bool>& matched_includes) const {
  bool included = includes_.empty();
  for (size_t i = 0; i < includes_.size(); ++i) {
    if (!GlobMatches(includes_[i], name)) continue;
    matched_includes[i] = true;
    included = true;
  }
  return included && !MatchesAny(excludes_, name);
}

}  // namespace zond::cli
