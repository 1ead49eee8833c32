#include "archive/path_scanner.h"

#include <array>

namespace zond {
namespace {

// Letters, digits and the punctuation that file names use; not quotes, whitespace, ':' or
// the characters that delimit values (=,;()[]{}<>|*?).
constexpr std::array<bool, 256> MakePathCharacters() {
  std::array<bool, 256> table{};
  for (int c = '0'; c <= '9'; ++c) table[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = true;
  for (int c = 'a'; c <= 'z'; ++c) table[c] = true;
  for (char c : std::string_view("_-./\\+~!#$%&@^")) table[static_cast<unsigned char>(c)] = true;
  return table;
}
constexpr std::array<bool, 256> kPathCharacter = MakePathCharacters();

bool IsSeparator(char c) { return c == '/' || c == '\\'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAlnum(char c) { return IsLetter(c) || (c >= '0' && c <= '9'); }

// Drops what leads to a path without being part of it, and the dots that end a sentence.
FoundPath Clean(std::string_view s) {
  FoundPath found;
  while (!s.empty()) {
    if (IsSeparator(s.front())) {
      s.remove_prefix(1);
      found.rooted = true;
    } else if (s.size() >= 2 && s[0] == '.' && IsSeparator(s[1])) {
      s.remove_prefix(2);
    } else if (s.size() >= 3 && s[0] == '.' && s[1] == '.' && IsSeparator(s[2])) {
      s.remove_prefix(3);
      ++found.up;
    } else {
      break;
    }
  }
  while (!s.empty() && s.back() == '.') s.remove_suffix(1);
  found.name = s;
  return found;
}

bool EndsInExtension(std::string_view s) {
  const size_t dot = s.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || IsSeparator(s[dot - 1])) return false;
  const std::string_view ext = s.substr(dot + 1);
  if (ext.empty() || ext.size() > 8) return false;
  bool letter = false;
  for (char c : ext) {
    if (!IsAlnum(c)) return false;
    letter = letter || IsLetter(c);
  }
  return letter;
}

bool HoldsSeparator(std::string_view s) {
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    if (IsSeparator(s[i]) && !IsSeparator(s[i - 1]) && !IsSeparator(s[i + 1])) return true;
  }
  return false;
}

}  // namespace

bool LooksLikePath(std::string_view s) {
  if (s.size() < 3 || s.size() > kMaxPathLength) return false;
  bool letter = false;
  for (char c : s) letter = letter || IsLetter(c);
  return letter && (EndsInExtension(s) || HoldsSeparator(s));
}

void PathScanner::Extend(Run& run, char c) {
  if (run.too_long) return;
  // Room for the longest name plus what Clean may drop in front of it.
  if (run.text.size() >= kMaxPathLength + 8) {
    run.too_long = true;
    return;
  }
  run.text.push_back(c);
}

void PathScanner::End(Run& run) {
  if (!run.too_long && !run.text.empty()) {
    const FoundPath found = Clean(run.text);
    if (LooksLikePath(found.name)) found_(found);
  }
  run.text.clear();
  run.too_long = false;
}

void PathScanner::Feed(const char* data, size_t n) {
  for (size_t i = 0; i < n; ++i, ++position_) {
    const auto c = static_cast<unsigned char>(data[i]);
    if (kPathCharacter[c]) {
      Extend(ascii_, static_cast<char>(c));
    } else {
      End(ascii_);
    }
    // The unit (previous_, c) starts at position_ - 1.
    if (position_ == 0) {
      previous_ = c;
      continue;
    }
    Run& wide = wide_[(position_ - 1) & 1];
    if (c == 0 && kPathCharacter[previous_]) {
      Extend(wide, static_cast<char>(previous_));
    } else {
      End(wide);
    }
    previous_ = c;
  }
}

void PathScanner::Finish() {
  End(ascii_);
  // A last unit whose high byte never came does not count; a complete run ends here.
  End(wide_[0]);
  End(wide_[1]);
}

}  // namespace zond
