// zond list ARCHIVE [--names FILE] [--json] [--unknown] [--summary] [--guess-ext]: one
// TAB-separated line per entry in table order (resolved name, Hex8 of the offset, zsize,
// size), or one JSON object; `zond list ARCHIVE... --hashes` the sorted distinct hashes.
#include <nlohmann/json.hpp>

#include <memory>
#include <thread>

#include "archive/coverage.h"
#include "archive/entry_row.h"
#include "cli/command.h"
#include "cli/entry_naming.h"
#include "cli/name_base_option.h"
#include "cli/opened_archive.h"
#include "cli/unknown_hashes.h"
#include "namebase/hash_name.h"
#include "platform/failure.h"

namespace zond::cli {
namespace {

struct ListOptions {
  std::vector<std::string> archives;
  std::string names;
  bool json = false;
  bool unknown_only = false;
  bool summary = false;
  bool hashes = false;
  bool guess_ext = false;
};

void PrintText(const ListOptions& options, const OpenedArchive& archive,
               const EntryNaming& naming, std::ostream& out) {
  std::string text;
  for (const EntryRecord& r : archive.table.records) {
    if (options.unknown_only && naming.Named(r.hash)) continue;
    const EntryRow row = MakeEntryRow(naming(r.hash), r);
    text += row.name + '\t' + row.offset + '\t' + row.zsize + '\t' + row.size + '\n';
  }
  out << text;
}

void PrintJson(const ListOptions& options, const OpenedArchive& archive,
               const EntryNaming& naming, const Coverage& coverage, std::ostream& out) {
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  const std::vector<EntryRecord>& records = archive.table.records;
  for (size_t i = 0; i < records.size(); ++i) {
    const EntryRecord& r = records[i];
    const bool resolved = naming.Named(r.hash);
    if (options.unknown_only && resolved) continue;
    entries.push_back({{"index", i + 1},
                       {"hash", Hex8(r.hash)},
                       {"name", naming(r.hash)},
                       {"resolved", resolved},
                       {"offset", r.offset},
                       {"zsize", r.zsize},
                       {"size", r.size},
                       {"compressed", !IsStored(r)}});
  }
  const size_t listed = entries.size();
  nlohmann::ordered_json object = {{"archive", options.archives.front()},
                                   {"byte_order", archive.table.big_endian ? "big" : "little"},
                                   {"count", archive.table.count},
                                   {"named", coverage.named},
                                   {"unknown", coverage.unknown},
                                   {"listed", listed},
                                   {"entries", std::move(entries)}};
  // Names are 8-bit text as the name base holds them; bytes that are not UTF-8 become U+FFFD.
  out << object.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

int List(const ListOptions& options, const ZondConsole& console) {
  if (options.hashes) return PrintSortedHashes(options.archives, options.names, options.unknown_only, console);
  if (options.archives.size() > 1) {
    ReportError(console, "several archives only with --hashes");
    return kExitUsage;
  }
  const OpenedArchive archive(options.archives.front());
  const NameBase names = LoadNames(options.names, console);
  const EntryNaming naming(names, archive.source, archive.table, options.guess_ext,
                           std::max(1u, std::thread::hardware_concurrency()));
  // A short table: the text lists the records read so far; JSON stays all or nothing.
  if (!options.json) PrintText(options, archive, naming, console.out);
  if (archive.table.short_at) throw Failure(kStreamReadError);
  const Coverage coverage = CountCoverage(archive.table, names);
  if (options.json) PrintJson(options, archive, naming, coverage, console.out);
  if (options.summary) console.out << CoverageLine(coverage) << '\n';
  return kExitSuccess;
}

}  // namespace

CommandRunner SetupListCommand(CLI::App& command) {
  auto options = std::make_shared<ListOptions>();
  command.add_option("archive", options->archives, "The archive (several with --hashes)")->required();
  AddNamesOption(command, options->names);
  CLI::Option* json = command.add_flag("--json", options->json, "Print one JSON object instead of lines");
  command.add_flag("--unknown", options->unknown_only, "Only entries the name base does not name");
  CLI::Option* summary = command.add_flag(
      "--summary", options->summary,
      "After the entries, one line: entries, named, unknown, packed and unpacked bytes");
  summary->excludes(json);
  CLI::Option* guess = command.add_flag("--guess-ext", options->guess_ext,
                                        "Unknown entries whose content has a known signature "
                                        "get its extension (__Unknown/HEX8.dds)");
  command.add_flag("--hashes", options->hashes,
                   "Only the distinct hashes of the entries of every archive given, one HEX8 a "
                   "line, sorted (with --unknown: those the name base does not name)")
      ->excludes(json)
      ->excludes(summary)
      ->excludes(guess);
  return [options](const ZondConsole& console) { return List(*options, console); };
}

}  // namespace zond::cli
