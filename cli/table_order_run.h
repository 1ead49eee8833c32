// The entries of one archive taken one by one in table order, on the calling thread: the
// runs of `zond unpack -O` (bytes to standard output) and `--dry-run`, whose order is part
// of what they give. Failures are kept as the parallel unpacker keeps them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/format/record_table.h"
#include "archive/unpack/unpack_result.h"

namespace zond::cli {

struct UnpackJob {
  uint32_t index = 0;  // in the table
  std::string name;    // resolved
};

// Calls `each` for every job in order; each one that throws is a failure (with the
// exception's text). Without keep_going the first failure ends the run. A table cut short
// adds its "Stream read error" at the end, as the parallel unpacker does. `each` returns the
// bytes it counts as done for its entry (added to the result's bytes and written count).
UnpackResult RunInTableOrder(const RecordTable& table, const std::vector<UnpackJob>& jobs,
                             bool keep_going,
                             const std::function<uint64_t(const UnpackJob&)>& each);

}  // namespace zond::cli
