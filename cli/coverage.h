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
  uint64_t named = 0;
  uint64_t unknown = 0;
  uint64_t packed_bytes = 0;    // the zsize of every entry
  uint64_t unpacked_bytes = 0;  // the size of every entry
};

// Over the records read.
Coverage CountCoverage(const RecordTable& table, const NameBase& names);

// "N entries, X named, Y unknown (Z% named), P bytes packed, S bytes unpacked"; the share is
// rounded down to a tenth, so "100.0%" means every entry.
std::string CoverageLine(const Coverage& coverage);

}  // namespace zond::cli
