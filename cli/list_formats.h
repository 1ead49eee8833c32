// The outputs of `zond list` for the entries of one archive that passed its filters:
//   lines  NAME<TAB>HEX8(offset)<TAB>zsize<TAB>size, optionally after "ARCHIVE<TAB>" (scripts;
//          exactly as it has always been without the prefix), a name's TAB, LF and CR written
//          as \t, \n and \r so that it stays one field of one line;
//   long   a header, human sizes (KiB, MiB), and a totals line (people; `-l`);
//   JSON   one object per archive (`--json`).
#pragma once

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <vector>

#include "archive/format/record_table.h"
#include "cli/coverage.h"

namespace zond::cli {

// One entry to print: its place in the table and its resolved name.
struct ListedEntry {
  size_t index = 0;  // from 0, in table order
  const EntryRecord* record = nullptr;
  std::string name;
  bool resolved = false;
};

// The name with TAB, LF and CR as "\t", "\n" and "\r", as JSON writes them. A backslash stays
// as it is: Windows names use it between folders.
std::string OneFieldName(const std::string& name);

void PrintLines(const std::vector<ListedEntry>& entries, const std::string& prefix,
                std::ostream& out);
void PrintLong(const std::vector<ListedEntry>& entries, std::ostream& out);
// With the archive's "named" and "unknown" counts, and "listed": the entries in the object.
nlohmann::ordered_json JsonObject(const std::string& archive_path, const RecordTable& table,
                                  const Coverage& coverage, const std::vector<ListedEntry>& entries);
// Names are 8-bit text as the name base holds them; bytes that are not UTF-8 become U+FFFD.
void PrintJson(const nlohmann::ordered_json& value, std::ostream& out);

}  // namespace zond::cli
