/*
 * Tallies records against a name base in one pass and formats the totals as a line of text. The
 * table overload passes its own record count as `of`, so "N of M" appears only when a caller
 * counts fewer records than the archive holds.
 */
#include "cli/coverage.h"

#include "cli/command.h"

namespace zond::cli {
namespace {

// The share in tenths of a percent, rounded down; 0 of 0 is 0.
std::string TenthsPercent(uint64_t part, uint64_t whole) {
  // Integer division rounds down: 2 of 3 gives 2000 / 3 = 666 tenths, shown as "66.6%".
  const uint64_t tenths = whole == 0 ? 0 : part * 1000 / whole;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
}

}  // namespace

Coverage CountCoverage(const RecordTable& table, const NameBase& names) {
  return CountCoverage(table.records, table.records.size(), names);
}

Coverage CountCoverage(const std::vector<EntryRecord>& records, uint64_t of, const NameBase& names) {
  Coverage c;
  c.of = of;
  for (const EntryRecord& r : records) {
    ++c.entries;
    // The conditional yields the counter itself, so exactly one of the two rises and named +
    // unknown stays equal to entries.
    ++(names.Find(r.hash) ? c.named : c.unknown);
    c.packed_bytes += r.zsize;
    c.unpacked_bytes += r.size;
  }
  return c;
}

std::string CoverageLine(const Coverage& c) {
  const std::string entries = c.of > c.entries ? std::to_string(c.entries) + " of " + Counted(c.of, "entry", "entries")
                                               : Counted(c.entries, "entry", "entries");
  return entries + ", " + std::to_string(c.named) + " named, " +
         std::to_string(c.unknown) + " unknown (" + TenthsPercent(c.named, c.entries) +
         " named), " + Counted(c.packed_bytes, "byte", "bytes") + " packed, " +
         Counted(c.unpacked_bytes, "byte", "bytes") + " unpacked";
}

}  // namespace zond::cli
