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

}  // namespace zond
