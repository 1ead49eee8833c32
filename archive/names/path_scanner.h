// Finds path-like strings in bytes that arrive in pieces: runs of path characters in ASCII
// and in UTF-16LE (at either byte alignment) that end in an extension or hold a separator.
// A run is cut at quotes, whitespace and every other byte that is not a path character; a
// leading "./", ".\", "../" or separator is dropped, and trailing dots. The run in progress
// at the end of a piece is carried into the next (the pieces overlap by it), so a string across
// a piece boundary is found whole; a run longer than kMaxPathLength is dropped, so memory stays
// bounded. A UTF-16LE run is reported when the next one of its alignment starts, or at Finish.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zond {

inline constexpr size_t kMaxPathLength = 260;

// True for the name the cleaned run would give: 3 to kMaxPathLength characters with a letter,
// that end in an extension ('.' and one to eight letters or digits, at least one a letter,
// after a non-empty stem) or hold a separator between two other characters.
bool LooksLikePath(std::string_view s);

// A path-like string as found: the cleaned name, and how it was anchored: `up` is the number
// of leading "../" dropped, and `rooted` says that a leading separator was dropped.
struct FoundPath {
  std::string_view name;
  unsigned up = 0;
  bool rooted = false;
  bool wide = false;  // found in UTF-16LE
};

class PathScanner {
 public:
  // `found` receives each path-like string (ASCII; UTF-16LE ones as their low bytes).
  explicit PathScanner(std::function<void(const FoundPath&)> found) : found_(std::move(found)) {}

  void Feed(const char* data, size_t n);
  // Ends the runs in progress (the end of the content).
  void Finish();
  // Forgets the runs in progress and the position: the next Feed is the start of new content.
  void Reset();

 private:
  struct Run {
    std::string text;
    bool too_long = false;
    bool marked = false;  // holds a '.' or a separator: only such a run can be a path
    uint64_t last = 0;    // UTF-16LE: where its last unit starts
  };
  void ScanAscii(const unsigned char* data, size_t n);
  void ScanWide(const unsigned char* data, size_t n);
  void Carry(Run& run, const unsigned char* begin, const unsigned char* end);
  void End(Run& run, bool wide);
  void Offer(std::string_view run, bool wide);

  std::function<void(const FoundPath&)> found_;
  Run ascii_;    // the ASCII run that earlier pieces carried over
  Run wide_[2];  // UTF-16LE runs whose units start at even / odd positions
  uint64_t position_ = 0;
  unsigned char previous_ = 0;
};

}  // namespace zond
