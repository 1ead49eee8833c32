// The text of one entry as the entry list shows it: the window's report row and the lines of
// `zond list` are made here, so both show the same.
#pragma once

#include <string>

#include "archive/format/archive_format.h"

namespace zond {

// Resolved name with '/', Hex8 of the offset, zsize and size in unsigned decimal.
struct EntryRow {
  std::string name;
  std::string offset;
  std::string zsize;
  std::string size;
};
EntryRow MakeEntryRow(const std::string& resolved_name, const EntryRecord& record);

}  // namespace zond
