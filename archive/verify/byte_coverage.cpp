#include "archive/verify/byte_coverage.h"

#include <algorithm>
#include <utility>

namespace zond {

UncoveredBytes FindUncoveredBytes(const std::vector<EntryRecord>& records, uint64_t table_end,
                                  uint64_t file_size) {
  std::vector<std::pair<uint64_t, uint64_t>> parts;  // [begin, end)
  parts.reserve(records.size() + 1);
  parts.emplace_back(0, table_end);
  for (const EntryRecord& r : records) {
    if (r.zsize > 0) parts.emplace_back(r.offset, uint64_t{r.offset} + r.zsize);
  }
  std::sort(parts.begin(), parts.end());
  UncoveredBytes uncovered;
  uint64_t covered_to = 0;  // every byte before it is covered or counted
  const auto gap_until = [&](uint64_t end) {
    end = std::min(end, file_size);
    if (end <= covered_to) return;
    if (uncovered.count == 0) uncovered.first = covered_to;
    uncovered.count += end - covered_to;
    covered_to = end;
  };
  for (const auto& [begin, end] : parts) {
    gap_until(begin);
    covered_to = std::max(covered_to, std::min(end, file_size));
  }
  gap_until(file_size);
  return uncovered;
}

DataOverlaps FindDataOverlaps(const std::vector<EntryRecord>& records) {
  std::vector<std::pair<uint64_t, uint64_t>> parts;  // [begin, end), empty ones left out
  parts.reserve(records.size());
  for (const EntryRecord& r : records) {
    if (r.zsize > 0) parts.emplace_back(r.offset, DataEnd(r));
  }
  std::sort(parts.begin(), parts.end());
  // Runs of parts that each begin before the run's furthest end so far: every part of a run
  // of two or more shares bytes with another of it.
  DataOverlaps overlaps;
  size_t run = 0;
  uint64_t run_end = 0;
  for (const auto& [begin, end] : parts) {
    if (run > 0 && begin < run_end) {
      ++run;
      run_end = std::max(run_end, end);
      continue;
    }
    if (run > 1) overlaps.entries += run;
    run = 1;
    run_end = end;
  }
  if (run > 1) overlaps.entries += run;
  return overlaps;
}

std::string DataOverlapNote(const DataOverlaps& overlaps) {
  if (overlaps.entries == 0) return {};
  return "; " + std::to_string(overlaps.entries) + " entries share packed data with another";
}

}  // namespace zond
