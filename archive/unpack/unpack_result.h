// What a run over the entries of an archive gives back: how many entries it wrote (and their
// bytes) and which failed. The one result of every such run: the parallel unpacker, and the
// command line's runs in table order (`zond unpack -O` and `--dry-run`, cli/table_order_run.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zond {

struct EntryFailure {
  uint32_t index = 0;  // table index from 0
  std::string name;    // resolved name; empty for a record that could not be read
  std::string message;
};

struct UnpackResult {
  uint32_t written = 0;
  uint64_t bytes = 0;
  // Without keep_going: at most one, the failing entry lowest in table order. With it: every
  // failure, in table order.
  std::vector<EntryFailure> failures;
};

}  // namespace zond
