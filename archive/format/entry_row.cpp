/*
 * Turns one record into display text; the caller resolves the name, which passes through
 * unchanged.
 */
#include "archive/format/entry_row.h"

#include "namebase/hash_name.h"

namespace zond {

EntryRow MakeEntryRow(const std::string& resolved_name, const EntryRecord& record) {
  return {resolved_name, Hex8(record.offset), std::to_string(record.zsize),
          std::to_string(record.size)};
}

}  // namespace zond
