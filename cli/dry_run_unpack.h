// `zond unpack --dry-run`: what a run would write, one line per entry in table order,
// "new|replace|skip<TAB>SIZE<TAB>PATH", checking what the run checks before it writes (the
// entry's name, that its data lies within the archive) and walking the output as the run
// does (folder handles, no link followed, the archive's identity, the rights to make names),
// so that an entry the run would fail fails here with the run's message; writing nothing,
// not even the output folder. Data is not inflated: that is `zond verify`.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cli/existing_files.h"
#include "cli/opened_archive.h"
#include "cli/table_order_run.h"

namespace zond::cli {

struct DryRunResult {
  UnpackResult run;    // written: the entries that would be written (new or replace)
  uint32_t fresh = 0;  // new files
  uint32_t replaced = 0;
  uint32_t kept = 0;   // skipped, their files kept
};

// An entry whose path an earlier entry of the run takes is a `replace` (the later wins).
// Fails as the run does, before any entry, when the output folder could not be made.
DryRunResult DryRunUnpack(const OpenedArchive& archive, const std::vector<UnpackJob>& jobs,
                          const std::string& root, ExistingFiles existing, bool keep_going,
                          std::ostream& out);

}  // namespace zond::cli
