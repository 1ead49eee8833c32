#include "archive/names/path_scanner.h"

#include <array>
#include <cstring>

namespace zond {
namespace {

// Byte classes: kPath for letters, digits and the punctuation that file names use (not quotes,
// whitespace, ':' or the characters that delimit values: =,;()[]{}<>|*?); kMark for '.', '/'
// and '\\' (a run without any of them has no extension and no separator).
constexpr unsigned char kPath = 1;
constexpr unsigned char kMark = 2;
constexpr std::array<unsigned char, 256> MakeClasses() {
  std::array<unsigned char, 256> table{};
  for (int c = '0'; c <= '9'; ++c) table[c] = kPath;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = kPath;
  for (int c = 'a'; c <= 'z'; ++c) table[c] = kPath;
  for (char c : std::string_view("_-+~!#$%&@^")) table[static_cast<unsigned char>(c)] = kPath;
  for (char c : std::string_view("./\\")) table[static_cast<unsigned char>(c)] = kPath | kMark;
  return table;
}
constexpr std::array<unsigned char, 256> kClass = MakeClasses();

// The longest run kept: the longest name plus what Clean may drop in front of it.
constexpr size_t kMaxRun = kMaxPathLength + 8;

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

void PathScanner::Offer(std::string_view run, bool wide) {
  FoundPath found = Clean(run);
  found.wide = wide;
  if (LooksLikePath(found.name)) found_(found);
}

void PathScanner::Carry(Run& run, const unsigned char* begin, const unsigned char* end) {
  if (run.too_long) return;
  const size_t n = static_cast<size_t>(end - begin);
  if (run.text.size() + n > kMaxRun) {
    run.too_long = true;
    return;
  }
  run.text.append(reinterpret_cast<const char*>(begin), n);
  for (const unsigned char* p = begin; p < end && !run.marked; ++p) run.marked = kClass[*p] & kMark;
}

void PathScanner::End(Run& run, bool wide) {
  if (!run.too_long && run.marked) Offer(run.text, wide);
  run.text.clear();
  run.too_long = false;
  run.marked = false;
}

// Every path has a '.' or a separator, and those bytes are rare: the scan looks for them and
// only around each one for the run of path characters that holds it, so most bytes cost one
// table lookup. The run in progress at the end of the piece is carried into the next.
void PathScanner::ScanAscii(const unsigned char* data, size_t n) {
  const unsigned char* const end = data + n;
  const unsigned char* p = data;
  if (!ascii_.text.empty() || ascii_.too_long) {
    while (p < end && (kClass[*p] & kPath)) ++p;
    Carry(ascii_, data, p);
    if (p == end) return;
    End(ascii_, false);
    ++p;
  }
  const unsigned char* floor = p;  // no run of this piece starts before it
  while (true) {
    while (p < end && !(kClass[*p] & kMark)) ++p;
    if (p == end) break;
    const unsigned char* left = p;
    while (left > floor && (kClass[left[-1]] & kPath)) --left;
    const unsigned char* right = p + 1;
    while (right < end && (kClass[*right] & kPath)) ++right;
    if (right == end) {
      Carry(ascii_, left, right);
      return;
    }
    if (static_cast<size_t>(right - left) <= kMaxRun)
      Offer(std::string_view(reinterpret_cast<const char*>(left), static_cast<size_t>(right - left)), false);
    p = floor = right + 1;
  }
  // No mark after `floor`: only a run that reaches the end can still become a path.
  const unsigned char* left = end;
  while (left > floor && (kClass[left[-1]] & kPath) && static_cast<size_t>(end - left) <= kMaxRun) --left;
  if (left > floor && (kClass[left[-1]] & kPath)) {
    ascii_.too_long = true;  // longer than any name already
  } else {
    Carry(ascii_, left, end);
  }
}

// A UTF-16LE path character is a unit (c, 0): only the zero bytes need a look.
void PathScanner::ScanWide(const unsigned char* data, size_t n) {
  const unsigned char* const end = data + n;
  for (const unsigned char* p = data;
       (p = static_cast<const unsigned char*>(std::memchr(p, 0, static_cast<size_t>(end - p))));
       ++p) {
    const uint64_t at = position_ + static_cast<uint64_t>(p - data);
    if (at == 0) continue;
    const unsigned char low = p > data ? p[-1] : previous_;
    if (!(kClass[low] & kPath)) continue;
    const uint64_t unit = at - 1;
    Run& run = wide_[unit & 1];
    if ((!run.text.empty() || run.too_long) && run.last + 2 != unit) End(run, true);
    const unsigned char c[1] = {low};
    Carry(run, c, c + 1);
    run.last = unit;
  }
}

void PathScanner::Feed(const char* data, size_t n) {
  if (n == 0) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  ScanAscii(bytes, n);
  ScanWide(bytes, n);
  position_ += n;
  previous_ = bytes[n - 1];
}

void PathScanner::Reset() {
  ascii_ = Run{};
  wide_[0] = Run{};
  wide_[1] = Run{};
  position_ = 0;
  previous_ = 0;
}

void PathScanner::Finish() {
  End(ascii_, false);
  End(wide_[0], true);
  End(wide_[1], true);
}

}  // namespace zond
