// The comparison of two archives entry by entry, matched by hash, for `zond diff`: a hash in
// the new archive alone is added, in the old alone removed; in both it is changed when the
// size, the packed size or the data differ, else the same. Where a table holds a hash twice,
// its later record counts, as the later entry is the file that unpack leaves. The data are
// compared without inflation by default: a compressed entry's check value first (the Adler-32
// that ends its stream, its last four packed bytes), then the packed bytes themselves; with
// `content` the unpacked bytes are compared (both entries inflated, piece by piece), so an
// entry packed anew but holding the same bytes is told apart from one whose bytes changed.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "archive/format/byte_source.h"
#include "archive/format/record_table.h"

namespace zond {

enum class DiffStatus { kAdded, kRemoved, kChanged, kSame };

struct EntryDiff {
  uint32_t hash = 0;
  DiffStatus status = DiffStatus::kSame;
  std::optional<EntryRecord> old_record;  // absent for added
  std::optional<EntryRecord> new_record;  // absent for removed
  // For changed: what differs. The data are told only where the sizes leave them open: by
  // default when size and packed size are equal, with `content` when the size is.
  bool size_differs = false;
  bool zsize_differs = false;
  bool data_differs = false;
};

struct DiffSide {
  const ByteSource& source;
  const RecordTable& table;
};

struct DiffCounts {
  uint32_t added = 0, removed = 0, changed = 0, same = 0;
};

// Every hash of either archive once, in ascending order of hash. Fails with "Stream read
// error" when an entry's data runs past the end of its archive, and with `content` as an
// entry's inflation fails (DamagedData: "Data error", ...).
std::vector<EntryDiff> DiffArchives(const DiffSide& old_side, const DiffSide& new_side, bool content);

DiffCounts CountDiffs(const std::vector<EntryDiff>& diffs);

}  // namespace zond
