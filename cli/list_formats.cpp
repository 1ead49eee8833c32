/*
 * Turns a list of entries into tab-separated lines, an aligned table or JSON. The two text writers
 * build all their rows in one string, send it to the stream in a single write, and pass names
 * through OneFieldName so that none breaks a row. JSON takes two steps: JsonObject builds the
 * value for one archive and PrintJson serializes it. All three formats read through each entry's
 * record pointer, which must not be null.
 */
#include "cli/list_formats.h"

#include <cstdio>

#include "archive/format/entry_row.h"
#include "cli/command.h"
#include "cli/human_size.h"
#include "namebase/hash_name.h"

namespace zond::cli {
namespace {

// The long format's columns: two sizes right-aligned, the offset, then the name.
constexpr int kSizeWidth = 10;

std::string LongRow(const std::string& size, const std::string& packed, const std::string& offset,
                    const std::string& name) {
  char columns[64];
  // The fixed columns take 10+2+10+2+8+2 = 34 characters when every text fits its width. The name
  // is appended outside the buffer, so its length has no limit here.
  std::snprintf(columns, sizeof columns, "%*s  %*s  %-8s  ", kSizeWidth, size.c_str(), kSizeWidth,
                packed.c_str(), offset.c_str());
  return columns + name + '\n';
}

}  // namespace

std::string OneFieldName(const std::string& name) {
  std::string field;
  // Only a first guess: each escape is two characters, so a, TAB, b grows from 3 bytes to 4.
  field.reserve(name.size());
  for (const char c : name) {
    if (c == '\t') field += "\\t";
    else if (c == '\n') field += "\\n";
    else if (c == '\r') field += "\\r";
    else field += c;
  }
  return field;
}

void PrintLines(const std::vector<ListedEntry>& entries, const std::string& prefix,
                std::ostream& out) {
  std::string text;
  for (const ListedEntry& e : entries) {
    // The window's report row, so both show the same.
    const EntryRow row = MakeEntryRow(e.name, *e.record);
    // The prefix goes in as given, so it must bring its own trailing tab.
    text += prefix + OneFieldName(row.name) + '\t' + row.offset + '\t' + row.zsize + '\t' + row.size + '\n';
  }
  out << text;
}

void PrintLong(const std::vector<ListedEntry>& entries, std::ostream& out) {
  const std::string rule = std::string(kSizeWidth, '-');
  std::string text = LongRow("Size", "Packed", "Offset", "Name");
  text += LongRow(rule, rule, "--------", "----");
  uint64_t size = 0, packed = 0;
  for (const ListedEntry& e : entries) {
    const EntryRecord& r = *e.record;
    text += LongRow(HumanSize(r.size), HumanSize(r.zsize), Hex8(r.offset), OneFieldName(e.name));
    // Totals add up raw bytes and are formatted once at the end, so the rounding of single rows
    // never accumulates.
    size += r.size;
    packed += r.zsize;
  }
  text += LongRow(rule, rule, "", "----");
  text += LongRow(HumanSize(size), HumanSize(packed), "", Counted(entries.size(), "entry", "entries"));
  out << text;
}

nlohmann::ordered_json JsonObject(const std::string& archive_path, const RecordTable& table,
                                  const Coverage& coverage, const std::vector<ListedEntry>& entries) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ListedEntry& e : entries) {
    const EntryRecord& r = *e.record;
    // Numbered from 1 in the output: the first entry in the table, index 0, is written as 1.
    list.push_back({{"index", e.index + 1},
                    {"hash", Hex8(r.hash)},
                    {"name", e.name},
                    {"resolved", e.resolved},
                    {"offset", r.offset},
                    {"zsize", r.zsize},
                    {"size", r.size},
                    {"compressed", !IsStored(r)}});
  }
  // "count" is the archive's; "listed" says how many entries follow (fewer with --unknown or
  // selectors).
  const size_t listed = list.size();
  return {{"archive", archive_path},
          {"byte_order", table.big_endian ? "big" : "little"},
          {"count", table.count},
          {"named", coverage.named},
          {"unknown", coverage.unknown},
          {"listed", listed},
          {"entries", std::move(list)}};
}

void PrintJson(const nlohmann::ordered_json& value, std::ostream& out) {
  out << value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

}  // namespace zond::cli
