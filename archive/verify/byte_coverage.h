// Which bytes of an archive file no part of the archive accounts for: neither the header and
// record table nor any entry's data. The format lets such bytes be (so a tar file can pass as
// an archive of no entries); `zond verify` reports them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/format/archive_format.h"

namespace zond {

struct UncoveredBytes {
  uint64_t count = 0;  // bytes in no part
  uint64_t first = 0;  // the first of them, when count > 0
};

// `table_end`: where the record table ends. Entry data past the file's end covers nothing.
UncoveredBytes FindUncoveredBytes(const std::vector<EntryRecord>& records, uint64_t table_end,
                                  uint64_t file_size);

// Entries whose packed data shares bytes with another entry's. The format lets records point
// anywhere, so several entries may read one stream (65,535 records over one stream of 1 GiB
// claim 64 TiB this way): `zond verify` and `zond list --summary` note it, as no fault.
struct DataOverlaps {
  uint64_t entries = 0;  // entries whose data shares a byte with another entry's
};
DataOverlaps FindDataOverlaps(const std::vector<EntryRecord>& records);

// "; N entries share packed data with another" for a summary line, or "" when none do.
std::string DataOverlapNote(const DataOverlaps& overlaps);

}  // namespace zond
