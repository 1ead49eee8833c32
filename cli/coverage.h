// How much of an archive a name base names: the figures behind `zond list --summary` (its
// coverage line) and `zond list --json` (the counts of each archive's object).
#pragma once

#include <cstdint>
#include <string>

#include "archive/format/record_table.h"
#include "namebase/name_base.h"

namespace zond::cli {

struct Coverage {
  uint64_t entries = 0;
  uint64_t of = 0;  // the entries of the archive (more than `entries` when some are left out)
  uint64_t named = 0;
  uint64_t unknown = 0;
  uint64_t packed_bytes = 0;    // the zsize of every entry
  uint64_t unpacked_bytes = 0;  // the size of every entry
};

// Over the records read.
Coverage CountCoverage(const RecordTable& table, const NameBase& names);
// Over some of them (those listed), as part of `of` entries.
Coverage CountCoverage(const std::vector<EntryRecord>& records, uint64_t of, const NameBase& names);

// "N entries, X named, Y unknown (Z% named), P bytes packed, S bytes unpacked" ("N of M
// entries, ..." for a part of the archive); the share is rounded down to a tenth, so "100.0%"
// means every entry.
std::string CoverageLine(const Coverage& coverage);

}  // namespace zond::cli
