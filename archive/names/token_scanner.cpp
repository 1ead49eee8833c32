/*
 * Collects token bytes into a run and decides at the byte that ends it whether to report it. Run
 * and flags persist between Feed calls, so Finish must close the content.
 */
#include "archive/names/token_scanner.h"

#include <algorithm>
#include <array>

namespace zond {
namespace {

constexpr std::array<bool, 256> MakeTokenBytes() {
  std::array<bool, 256> table{};
  for (int c = '0'; c <= '9'; ++c) table[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = true;
  for (int c = 'a'; c <= 'z'; ++c) table[c] = true;
  table['_'] = table['-'] = true;
  return table;
}
constexpr std::array<bool, 256> kTokenByte = MakeTokenBytes();

bool HoldsLetter(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
}

}  // namespace

void TokenScanner::End(bool by_nul) {
  // In binary data "abc" between two NULs counts, but not when '.' ends it. The callback's view
  // dies with the clear below.
  if (in_run_ && !too_long_ && run_.size() >= 3 && (text_ || (after_nul_ && by_nul)) && HoldsLetter(run_))
    found_(run_);
  run_.clear();
  too_long_ = false;
  in_run_ = false;
}

void TokenScanner::Feed(const char* data, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(data[i]);
    if (kTokenByte[c]) {
      if (!in_run_) in_run_ = true;
      if (run_.size() < kMaxTokenLength) {
        run_.push_back(static_cast<char>(c));
      } else {
        // A run of 65 bytes is dropped whole, not reported cut to 64.
        too_long_ = true;
      }
      continue;
    }
    const bool nul = c == 0;
    if (in_run_) End(nul);
    // Set after End, which needs to know what stood before the run.
    after_nul_ = nul;
  }
}

void TokenScanner::Finish() {
  End(true);
  after_nul_ = true;
}

}  // namespace zond
