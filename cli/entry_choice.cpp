/*
 * Combines the two ways of choosing entries and remembers over all calls which selectors and
 * includes took something. Takes has to see every entry before NothingFound is asked, as a flag
 * still unset then becomes an error message.
 */
#include "cli/entry_choice.h"

namespace zond::cli {

// The flag vectors are sized from the members, not from the parameters, which are already moved
// from; selection_ and filter_ must therefore stay declared before them.
EntryChoice::EntryChoice(std::vector<std::string> selectors, std::vector<std::string> includes,
                         std::vector<std::string> excludes)
    : selection_(std::move(selectors)),
      filter_(std::move(includes), std::move(excludes)),
      selectors_matched_(selection_.size()),
      includes_matched_(filter_.includes().size()) {}

bool EntryChoice::Takes(uint32_t hash, std::string_view name) {
  // Both are asked, so that each flags what it takes, also an entry the other drops.
  const bool selected = selection_.Selects(hash, name, &selectors_matched_);
  const bool filtered = filter_.Selects(name, includes_matched_);
  return selected && filtered;
}

std::vector<std::string> EntryChoice::NothingFound(bool several_archives) const {
  std::vector<std::string> messages;
  for (const std::string& selector : selection_.Unmatched(selectors_matched_))
    messages.push_back(NotFoundText(selector, several_archives));
  for (size_t i = 0; i < includes_matched_.size(); ++i) {
    if (!includes_matched_[i])
      messages.push_back(NotFoundText("--include " + filter_.includes()[i], several_archives));
  }
  return messages;
}

}  // namespace zond::cli
