// Which entries `zond unpack` takes from its archives: those that the entries named on the
// command line select (EntrySelection; none named: all) and --include/--exclude let through
// (EntryFilter). It keeps, over every archive of the command, which selectors and which
// includes took something, for the error that one which took nothing is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/entry_selection.h"
#include "cli/glob_matcher.h"

namespace zond::cli {

class EntryChoice {
 public:
  EntryChoice(std::vector<std::string> selectors, std::vector<std::string> includes,
              std::vector<std::string> excludes);

  // Whether the entry is taken; flags what took it. One thread at a time.
  bool Takes(uint32_t hash, std::string_view name);

  // One message per selector and per include that took no entry:
  // "SELECTOR: Not found in archive" ("in any archive" with several archives),
  // "--include GLOB: Not found in archive".
  std::vector<std::string> NothingFound(bool several_archives) const;

 private:
  EntrySelection selection_;
  EntryFilter filter_;
  std::vector<bool> selectors_matched_;
  std::vector<bool> includes_matched_;
};

}  // namespace zond::cli
