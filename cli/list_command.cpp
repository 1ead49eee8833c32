// zond list ARCHIVE [ENTRY|GLOB|#HEX8|MORE.zond]... [--names FILE] [--json] [-l] [--unknown]
// [--summary] [--guess-ext] [--hashes] [--name-encoding ENC]: the entries of one or more
// archives in table order, as TAB-separated lines (list_formats.h), a table for people (-l) or
// JSON; with --summary each archive's coverage line after its entries; with --hashes only the
// distinct hashes of the entries taken, of every archive together, sorted.
//
// Which argument is what: archive_arguments.h. The selectors are an EntrySelection applied to
// every archive. A selector that takes no entry of any archive is an error.
#include <algorithm>
#include <memory>
#include <optional>
#include <thread>

#include "archive/verify/byte_coverage.h"
#include "cli/archive_arguments.h"
#include "cli/command.h"
#include "cli/coverage.h"
#include "cli/entry_naming.h"
#include "cli/entry_selection.h"
#include "cli/list_formats.h"
#include "cli/name_base_option.h"
#include "cli/opened_archive.h"
#include "namebase/hash_name.h"
#include "platform/failure.h"

namespace zond::cli {
namespace {

struct ListOptions {
  std::vector<std::string> arguments;  // archives and selectors, as given
  std::string names;
  bool json = false;
  bool long_format = false;
  bool unknown_only = false;
  bool summary = false;
  bool hashes = false;
  bool guess_ext = false;
  std::string name_encoding;
};

// The run over every archive: what the filters take, and what went wrong.
class ListRun {
 public:
  ListRun(const ListOptions& options, const ArchiveArguments& targets, const ZondConsole& console)
      : options_(options),
        targets_(targets),
        console_(console),
        name_text_(options.name_encoding),
        selection_(targets.selectors),
        matched_(selection_.size()) {}

  int Run() {
    nlohmann::ordered_json objects = nlohmann::ordered_json::array();
    for (size_t i = 0; i < targets_.archives.size(); ++i) {
      const std::string& path = targets_.archives[i];
      std::unique_ptr<const OpenedArchive> archive;
      try {
        archive = std::make_unique<const OpenedArchive>(path);
      } catch (const Failure& failure) {
        FailArchive(path, failure);
        continue;
      }
      // Loaded once, after the first archive opens: a name base that cannot be read fails
      // the whole command.
      if (!names_) names_.emplace(LoadNames(options_.names, console_));
      try {
        ListArchive(path, *archive, i, objects);
      } catch (const Failure& failure) {
        FailArchive(path, failure);
      }
    }
    if (options_.hashes) PrintHashes();
    if (options_.json && Several()) PrintJson(objects, console_.out);
    if (options_.json && !Several() && !objects.empty()) PrintJson(objects[0], console_.out);
    // An archive that could not be read may have held what a selector asked for.
    if (!failed_) {
      for (const std::string& selector : selection_.Unmatched(matched_))
        Fail(NotFoundText(selector, Several()));
    }
    return failed_ ? kExitFailure : kExitSuccess;
  }

 private:
  bool Several() const { return targets_.archives.size() > 1; }

  // With the system's reason; a failure that names its file says so itself, any other gets
  // the archive's path when there are several.
  void FailArchive(const std::string& path, const Failure& failure) {
    const std::exception_ptr caught = std::make_exception_ptr(failure);
    if (!failure.path().empty()) return Fail(DetailedFailureText(caught));
    const std::string text = FailureTextWithReason(caught);
    Fail(Several() && !NamesItsFile(text) ? path + ": " + text : text);
  }

  void Fail(const std::string& message) {
    ReportError(console_, message);
    failed_ = true;
  }

  std::vector<ListedEntry> Listed(const RecordTable& table, const EntryNaming& naming) {
    std::vector<ListedEntry> listed;
    for (size_t i = 0; i < table.records.size(); ++i) {
      const EntryRecord& r = table.records[i];
      std::string name = name_text_(naming(r.hash));
      // Selectors first: one that names a known entry was found, even when --unknown drops it.
      if (!selection_.Selects(r.hash, name, &matched_)) continue;
      const bool resolved = names_->Find(r.hash).has_value();
      if (options_.unknown_only && resolved) continue;
      listed.push_back({i, &r, std::move(name), resolved});
    }
    return listed;
  }

  void ListArchive(const std::string& path, const OpenedArchive& archive, size_t position,
                   nlohmann::ordered_json& objects) {
    const EntryNaming naming(*names_, archive.source, archive.table, options_.guess_ext,
                             std::max(1u, std::thread::hardware_concurrency()));
    const std::vector<ListedEntry> listed = Listed(archive.table, naming);
    // A short table: the text lists the records read so far; JSON stays all or nothing.
    if (options_.hashes) {
      for (const ListedEntry& e : listed) hashes_.push_back(e.record->hash);
    } else if (options_.json) {
      if (!archive.table.short_at)
        objects.push_back(JsonObject(path, archive.table, CountCoverage(archive.table, *names_), listed));
    } else if (options_.long_format) {
      if (Several()) console_.out << (position > 0 ? "\n" : "") << path << ":\n";
      PrintLong(listed, console_.out);
    } else {
      PrintLines(listed, Several() ? path + '\t' : std::string(), console_.out);
    }
    if (archive.table.short_at) throw archive.ShortTableFailure();
    if (options_.summary) {
      // What was listed, of how many; entries that share packed data get a note.
      std::vector<EntryRecord> records;
      for (const ListedEntry& e : listed) records.push_back(*e.record);
      console_.out << (Several() ? path + ": " : std::string())
                   << CoverageLine(CountCoverage(records, archive.table.records.size(), *names_))
                   << DataOverlapNote(FindDataOverlaps(records)) << '\n';
    }
  }

  // The distinct hashes of every archive's entries taken, ascending, one HEX8 a line.
  void PrintHashes() {
    std::sort(hashes_.begin(), hashes_.end());
    hashes_.erase(std::unique(hashes_.begin(), hashes_.end()), hashes_.end());
    std::string text;
    for (uint32_t hash : hashes_) text += Hex8(hash) + '\n';
    console_.out << text;
  }

  const ListOptions& options_;
  const ArchiveArguments& targets_;
  const ZondConsole& console_;
  const NameText name_text_;
  const EntrySelection selection_;
  std::vector<bool> matched_;
  std::optional<NameBase> names_;
  std::vector<uint32_t> hashes_;
  bool failed_ = false;
};

}  // namespace

CommandRunner SetupListCommand(CLI::App& command) {
  auto options = std::make_shared<ListOptions>();
  command
      .add_option("archive", options->arguments,
                  "ARCHIVE [ENTRY|GLOB|#HEX8|MORE.zond]...: the archive, then entries to list "
                  "and more archives (see below)")
      ->type_name("")
      ->required();
  AddNamesOption(command, options->names);
  CLI::Option* json = command.add_flag(
      "--json", options->json,
      "Print one JSON object (several archives: a JSON array of them); \"count\" is the "
      "archive's entries, \"named\" and \"unknown\" how many of them the name base names and "
      "does not, \"listed\" those in \"entries\"");
  CLI::Option* long_format =
      command.add_flag("-l,--long", options->long_format,
                       "A table for people: header, sizes in KiB/MiB, totals")
          ->excludes(json);
  command.add_flag("--unknown", options->unknown_only, "Only entries the name base does not name");
  CLI::Option* summary = command.add_flag(
      "--summary", options->summary,
      "After each archive's entries one line: of the entries listed (and of how many), named, "
      "unknown, packed and unpacked bytes, and those that share packed data");
  summary->excludes(json);
  CLI::Option* guess = command.add_flag("--guess-ext", options->guess_ext,
                                        "Unknown entries whose content has a known signature "
                                        "get its extension (__Unknown/HEX8.dds)");
  command.add_flag("--hashes", options->hashes,
                   "Only the distinct hashes of the entries taken from every archive, one HEX8 "
                   "a line, sorted (with --unknown: the hashes to find names for)")
      ->excludes(json)
      ->excludes(long_format)
      ->excludes(summary)
      ->excludes(guess);
  AddNameEncodingOption(command, options->name_encoding);
  // The rule of the arguments, then the footer every command has.
  command.footer(
      "The first argument is the archive; each further argument ending in .zond (any case) is\n"
      "another archive, and every other one selects entries in each archive: a resolved name\n"
      "(also taken literally), a GLOB ('*', '?', '[abc]' within a folder, '**' across) or #HEX8\n"
      "(a hash). An entry whose name ends in .zond is selected as 'x.zon[d]' or by its hash.\n"
      "A selector that matches no entry is an error (exit status 1). Several archives: each line\n"
      "starts with ARCHIVE<TAB>; -l gives each archive a heading. In the lines (and -l) a name's\n"
      "TAB, LF and CR are written as \\t, \\n and \\r, so that each entry stays one line of four\n"
      "fields; --json gives every name exactly.\n\n" +
      command.get_footer());
  return [options](const ZondConsole& console) {
    const ArchiveArguments targets = SplitArchiveArguments(options->arguments);
    return ListRun(*options, targets, console).Run();
  };
}

}  // namespace zond::cli
