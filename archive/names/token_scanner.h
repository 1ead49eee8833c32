// Finds identifier-like tokens in bytes that arrive in pieces: runs of letters, digits, '_'
// and '-', 3 to kMaxTokenLength long, with a letter. In text every such run counts; in other
// data (a program, a binary format) only a run that stands between NUL bytes, as a C string
// does, so that the noise of compressed bytes gives none. A run across a piece boundary is
// found whole.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace zond {

inline constexpr size_t kMaxTokenLength = 64;

class TokenScanner {
 public:
  TokenScanner(bool text, std::function<void(std::string_view)> found)
      : text_(text), found_(std::move(found)) {}
  void Feed(const char* data, size_t n);
  void Finish();  // the end of the content: a run in progress ends there

 private:
  void End(bool by_nul);

  bool text_;
  std::function<void(std::string_view)> found_;
  std::string run_;
  bool too_long_ = false;
  bool after_nul_ = true;  // the content's start counts as a NUL
  bool in_run_ = false;
};

}  // namespace zond
