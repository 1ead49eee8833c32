/*
 * Parses each selector once at construction and then tests entries against the parsed list. Flags
 * belong to the caller and are tied to selectors by position, so one vector can gather results
 * over many calls before Unmatched reads it.
 */
#include "cli/entry_selection.h"

#include "cli/glob_matcher.h"

namespace zond::cli {
namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<uint32_t> ParseHashSelector(std::string_view text) {
  if (text.size() != 9 || text.front() != '#') return std::nullopt;
  uint32_t hash = 0;
  for (const char c : text.substr(1)) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    // Eight digits of four bits fill the 32 bits exactly, so the length check above also rules out
    // overflow.
    hash = hash << 4 | static_cast<uint32_t>(digit);
  }
  return hash;
}

EntrySelection::EntrySelection(std::vector<std::string> selectors) {
  selectors_.reserve(selectors.size());
  for (std::string& text : selectors) {
    const std::optional<uint32_t> hash = ParseHashSelector(text);
    // The hash is parsed before the text is moved; the text is kept for Unmatched even when a hash
    // decides.
    selectors_.push_back({std::move(text), hash});
  }
}

bool EntrySelection::Takes(const Selector& selector, uint32_t hash, std::string_view name) {
  // A hash selector is never compared with the name.
  if (selector.hash) return *selector.hash == hash;
  // Equality is needed beside the glob: as a pattern, "music/a[1].ogg" matches "music/a1.ogg" but
  // not itself.
  return name == selector.text || GlobMatches(selector.text, name);
}

bool EntrySelection::Selects(uint32_t hash, std::string_view name,
                             std::vector<bool>* matched) const {
  if (selectors_.empty()) return true;
  bool selected = false;
  for (size_t i = 0; i < selectors_.size(); ++i) {
    // Without flags to set, the first selector that takes the entry decides.
    if (selected && !matched) break;
    if (!Takes(selectors_[i], hash, name)) continue;
    selected = true;
    if (matched) (*matched)[i] = true;
  }
  return selected;
}

// `matched` must hold at least size() flags, as it is indexed without a check.
std::vector<std::string> EntrySelection::Unmatched(const std::vector<bool>& matched) const {
  std::vector<std::string> unmatched;
  for (size_t i = 0; i < selectors_.size(); ++i) {
    if (!matched[i]) unmatched.push_back(selectors_[i].text);
  }
  return unmatched;
}

std::string NotFoundText(const std::string& what, bool several_archives) {
  return what + (several_archives ? ": Not found in any archive" : ": Not found in archive");
}

}  // namespace zond::cli
