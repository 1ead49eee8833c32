// Entries named on the command line (`zond list ARCHIVE [ENTRY|GLOB]...`, and any command that
// takes such a selection): each selector is either `#HEX8` (exactly eight hex digits, either
// case), the entry with that hash, or a resolved name, which an entry matches when its name
// equals it or matches it as a glob (glob_matcher.h), so a name holding '*', '?' or '[' can
// still be given as it is. An empty selection takes every entry.
//
// A selector that takes no entry is an error for the caller to report (NotFoundText); the
// caller keeps, per run (one archive or several), which selectors took something. Selects is
// const and may be called from several threads when each passes its own `matched`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zond::cli {

class EntrySelection {
 public:
  EntrySelection() = default;
  explicit EntrySelection(std::vector<std::string> selectors);

  bool empty() const { return selectors_.empty(); }
  size_t size() const { return selectors_.size(); }

  // Whether the selection takes the entry. When `matched` is given (size() flags), the flag
  // of every selector that takes it is set.
  bool Selects(uint32_t hash, std::string_view name, std::vector<bool>* matched = nullptr) const;

  // The selectors, as given, whose flag in `matched` is not set.
  std::vector<std::string> Unmatched(const std::vector<bool>& matched) const;

 private:
  struct Selector {
    std::string text;
    std::optional<uint32_t> hash;  // for `#HEX8`
  };
  static bool Takes(const Selector& selector, uint32_t hash, std::string_view name);
  std::vector<Selector> selectors_;
};

// The error for a selector (or an --include) that took no entry: "WHAT: Not found in archive",
// "WHAT: Not found in any archive" when the command read several.
std::string NotFoundText(const std::string& what, bool several_archives);

// The "#HEX8" form: the hash, or nothing for any other text.
std::optional<uint32_t> ParseHashSelector(std::string_view text);

}  // namespace zond::cli
