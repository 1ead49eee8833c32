// zond list ARCHIVE [--names FILE] [--json] [--unknown]: one TAB-separated line per entry in
// table order (resolved name, Hex8 of the offset, zsize, size), or one JSON object.
#include <nlohmann/json.hpp>

#include <memory>

#include "archive/entry_row.h"
#include "cli/command.h"
#include "cli/name_base_option.h"
#include "cli/opened_archive.h"
#include "namebase/hash_name.h"
#include "platform/failure.h"

namespace zond::cli {
namespace {

struct ListOptions {
  std::string archive;
  std::string names;
  bool json = false;
  bool unknown_only = false;
};

void PrintText(const ListOptions& options, const OpenedArchive& archive, const NameBase& names,
               std::ostream& out) {
  std::string text;
  for (const EntryRecord& r : archive.table.records) {
    if (options.unknown_only && names.Find(r.hash)) continue;
    const EntryRow row = MakeEntryRow(names.ResolveEntryName(r.hash), r);
    text += row.name + '\t' + row.offset + '\t' + row.zsize + '\t' + row.size + '\n';
  }
  out << text;
}

void PrintJson(const ListOptions& options, const OpenedArchive& archive, const NameBase& names,
               std::ostream& out) {
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  const std::vector<EntryRecord>& records = archive.table.records;
  for (size_t i = 0; i < records.size(); ++i) {
    const EntryRecord& r = records[i];
    const bool resolved = names.Find(r.hash).has_value();
    if (options.unknown_only && resolved) continue;
    entries.push_back({{"index", i + 1},
                       {"hash", Hex8(r.hash)},
                       {"name", names.ResolveEntryName(r.hash)},
                       {"resolved", resolved},
                       {"offset", r.offset},
                       {"zsize", r.zsize},
                       {"size", r.size},
                       {"compressed", !IsStored(r)}});
  }
  nlohmann::ordered_json object = {{"archive", options.archive},
                                   {"byte_order", archive.table.big_endian ? "big" : "little"},
                                   {"count", archive.table.count},
                                   {"entries", std::move(entries)}};
  // Names are 8-bit text as the name base holds them; bytes that are not UTF-8 become U+FFFD.
  out << object.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

}  // namespace

CommandRunner SetupListCommand(CLI::App& command) {
  auto options = std::make_shared<ListOptions>();
  command.add_option("archive", options->archive, "The archive")->required();
  AddNamesOption(command, options->names);
  command.add_flag("--json", options->json, "Print one JSON object instead of lines");
  command.add_flag("--unknown", options->unknown_only, "Only entries the name base does not name");
  return [options](const ZondConsole& console) {
    const OpenedArchive archive(options->archive);
    const NameBase names = LoadNames(options->names, console);
    // A short table: the text lists the records read so far; JSON stays all or nothing.
    if (!options->json) PrintText(*options, archive, names, console.out);
    if (archive.table.short_at) throw Failure(kStreamReadError);
    if (options->json) PrintJson(*options, archive, names, console.out);
    return kExitSuccess;
  };
}

}  // namespace zond::cli
