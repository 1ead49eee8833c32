// zond names harvest: names for the unknown entries found in the archives' own data and in
// other files given with --from. The work is in archive/names/name_harvest; this file reads
// the options, draws the progress line and prints the summary.
#include <nlohmann/json.hpp>

#include <memory>
#include <thread>

#include "archive/names/name_harvest.h"
#include "cli/command.h"
#include "cli/discovery_output.h"
#include "cli/list_formats.h"
#include "cli/name_base_option.h"
#include "cli/names_commands.h"
#include "cli/opened_archive.h"
#include "namebase/hash_name.h"
#include "platform/failure.h"
#include "platform/files.h"

namespace zond::cli {
namespace {

// Searches archives and other given files for names of the entries that the name base leaves
// unnamed, and writes what it finds. SetupHarvestCommand binds the options to a shared
// HarvestArguments, which the returned function hands to Harvest. Harvest checks the outputs
// against Inputs, opens everything, and runs HarvestNames while ProgressText draws from a
// HarvestProgress that both share. Afterwards it reports what could not be read, writes the files,
// and prints the result through PrintSummary or PrintJsonSummary.
struct HarvestArguments {
  std::vector<std::string> archives;
  std::string names;
  std::string output;
  std::vector<std::string> from;
  std::vector<std::string> words;
  std::string doubtful;
  double share = OddsLimits{}.share;
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  bool json = false;
  bool quiet = false;
};

// Pairs what a file is with its path, so that a refusal can say which input the output would
// replace. The default name base and standard input are not in the list.
std::vector<std::pair<std::string, std::string>> Inputs(const HarvestArguments& a) {
  std::vector<std::pair<std::string, std::string>> inputs;
  for (const std::string& p : a.archives) inputs.emplace_back("the archive", p);
  if (!a.names.empty() && a.names != kNamesFromInput) inputs.emplace_back("the name base", a.names);
  for (const std::string& p : a.from) inputs.emplace_back("the --from file", p);
  for (const std::string& p : a.words) inputs.emplace_back("the word list", p);
  return inputs;
}

std::string ProgressText(const HarvestProgress& p, double seconds) {
  const uint64_t total = p.bytes_total, read = p.bytes_read;
  // Rounds are counted from 0 in HarvestProgress and shown from 1.
  std::string text = "harvest: round " + std::to_string(p.round.load() + 1);
  if (p.round == 0) {
    // The total is 0 until the sizes are known, and then no percentage can be worked out. After
    // that, 512 of 2048 bytes read shows as 25%.
    text += total > 0 ? ", reading " + std::to_string(read * 100 / total) + "%" : ", reading";
  } else {
    const uint64_t c = p.candidates;
    text += ", " + Grouped(c) + " candidates";
    if (seconds > 0) text += " (" + Grouped(static_cast<uint64_t>(static_cast<double>(c) / seconds)) + "/s)";
  }
  return text + ", " + Grouped(p.named) + " named";
}

// Collects the lines in one string and writes it at once. The notes on doubtful, refused and
// dropped names appear just when they apply; the estimate of wrong names comes last in any case.
void PrintSummary(const HarvestArguments& a, const HarvestResult& r, std::ostream& out) {
  std::string text = "harvest: " + Grouped(r.candidates) + " candidates tried against " +
                     Counted(r.unknown_hashes, "unknown hash", "unknown hashes") + " in " +
                     Counted(r.rounds, "round", "rounds") + "\n";
  text += "harvest: " + std::to_string(r.named_entries) + " of " + std::to_string(r.unknown_entries) +
          " unknown entries named";
  std::string by;
  // Methods that named nothing are skipped, and the rest are joined with commas, as in " (1
  // verbatim)". If all are skipped, by stays empty and the line ends without brackets.
  for (size_t m = 0; m < kHarvestMethods; ++m) {
    if (r.methods[m].named == 0) continue;
    by += (by.empty() ? "" : ", ") + std::to_string(r.methods[m].named) + " " + MethodName(static_cast<HarvestMethod>(m));
  }
  text += by.empty() ? "\n" : " (" + by + ")\n";
  if (!r.doubtful.empty())
    text += "harvest: " + Counted(r.doubtful.size(), "doubtful name", "doubtful names") +
            (a.doubtful.empty() ? " left out (--doubtful FILE keeps them)\n" : " written to " + a.doubtful + "\n");
  if (r.refused_unsafe > 0)
    text += "harvest: " + Counted(r.refused_unsafe, "name", "names") +
            " refused: unpacking would refuse them (Unsafe file name)\n";
  if (r.strings_dropped) text += "harvest: the data held more strings than are kept; some were only tried as they stand\n";
  if (r.roots_capped) text += "harvest: not every root was tried with every string (too many of both)\n";
  text += "harvest: about " + Estimate(r.expected_wrong) + " of the names found are expected to be wrong\n";
  out << text;
}

void PrintJsonSummary(const HarvestArguments& a, const HarvestResult& r, std::ostream& out) {
  nlohmann::ordered_json methods = nlohmann::ordered_json::array();
  // Unlike the text summary, this keeps methods that named nothing, so a method has the same index
  // in every run.
  for (size_t m = 0; m < kHarvestMethods; ++m) {
    const MethodFigures& f = r.methods[m];
    methods.push_back({{"method", MethodName(static_cast<HarvestMethod>(m))}, {"families", f.families},
                       {"candidates", f.candidates}, {"named", f.named}, {"expected_wrong", f.expected_wrong}});
  }
  nlohmann::ordered_json j = {
      {"archives", a.archives},           {"unknown_entries", r.unknown_entries},
      {"unknown_hashes", r.unknown_hashes}, {"named_entries", r.named_entries},
      {"found", r.found.size()},          {"doubtful", r.doubtful.size()},
      {"candidates", r.candidates},       {"rounds", r.rounds},
      {"expected_wrong", r.expected_wrong}, {"refused_unsafe", r.refused_unsafe},
      {"strings_dropped", r.strings_dropped}, {"roots_capped", r.roots_capped}, {"methods", methods}};
  PrintJson(j, out);
}

// Returns success even when no name was found. What ends the command early, such as an output
// among the inputs or a cut record table, is thrown before the harvest starts and before a file is
// written.
int Harvest(const HarvestArguments& a, const ZondConsole& console) {
  RefuseOutputAmongInputs("-o", a.output, Inputs(a));
  if (!a.doubtful.empty()) {
    RefuseOutputAmongInputs("--doubtful", a.doubtful, Inputs(a));
    // Inputs does not contain -o, so the two outputs are compared in a check of their own.
    RefuseOutputAmongInputs("--doubtful", a.doubtful, {{"the output", a.output}});
  }
  std::vector<std::unique_ptr<OpenedArchive>> archives;
  for (const std::string& path : a.archives) {
    archives.push_back(std::make_unique<OpenedArchive>(path));
    // A cut table lacks some of the hashes, so the archive is refused rather than harvested in
    // part.
    if (archives.back()->table.short_at) throw archives.back()->ShortTableFailure();
  }
  const NameBase names = LoadNames(a.names, console);
  // Built in the order of a.archives. The failures reported below rely on this, as they index
  // a.archives and archives by the same number.
  std::vector<HarvestArchive> inputs;
  for (const auto& archive : archives) inputs.push_back({archive->source, archive->table});
  HarvestProgress progress;
  HarvestOptions options;
  options.workers = a.jobs;
  options.odds.share = a.share;
  options.words = ReadWords(a.words);
  // Points to a local that the progress line reads too; it is declared before both uses and
  // outlives them.
  options.progress = &progress;
  // Keeps the --from files open until the harvest is over: the read functions below hold plain
  // pointers to them and do not own them.
  std::vector<std::unique_ptr<platform::InputFile>> files;
  for (const std::string& path : a.from) {
    files.push_back(std::make_unique<platform::InputFile>(path, platform::InputFile::Sharing::kReadOnly));
    platform::InputFile* file = files.back().get();
    options.sources.push_back({path, file->Size(), [file](char* buffer, size_t n) { return file->ReadNext(buffer, n); }});
  }
  HarvestResult r;
  {
    const ProgressLine line(console, console.err_is_terminal && !a.quiet,
                            [&progress](double seconds) { return ProgressText(progress, seconds); });
    r = HarvestNames(inputs, names, options);
  }
  // A source that could not be read to its end gives a warning and does not change the exit
  // status. The warnings wait until the progress line is gone, so the two do not mix on the
  // terminal.
  for (const HarvestFailure& f : r.unreadable) {
    // f.archive indexes the --from files when f.source is set, and the archives otherwise. For an
    // archive the entry is named too, through its record's hash.
    const std::string where = f.source ? a.from[f.archive]
                                       : a.archives[f.archive] + ": " +
                                             names.ResolveEntryName(archives[f.archive]->table.records[f.index].hash);
    ReportError(console, "warning: " + where + ": " + f.message + " (read as far as it goes)");
  }
  std::vector<std::string> found;
  for (const HarvestedName& n : r.found) found.push_back(n.name);
  WriteFound(a.output, found);
  if (!a.doubtful.empty()) WriteDoubtful(a.doubtful, r.doubtful);
  if (a.json) {
    PrintJsonSummary(a, r, console.out);
  } else {
    PrintSummary(a, r, console.out);
  }
  return kExitSuccess;
}

}  // namespace

std::function<int(const ZondConsole&)> SetupHarvestCommand(CLI::App& harvest) {
  // CLI11 writes the parsed values through references to these fields after this function has
  // returned, so they must live on the heap. The lambda returned at the end owns them and has to
  // be kept until parsing is done.
  auto a = std::make_shared<HarvestArguments>();
  harvest.add_option("archives", a->archives, "The archives")->required();
  AddNamesOption(harvest, a->names);
  harvest.add_option("-o,--output", a->output,
                     "The names found, one a line in the order taken, written atomically: a file "
                     "that is none of the inputs (names merge joins it with the name base)")
      ->required();
  harvest.add_option("--from", a->from,
                     "Other files read for strings (the game's programs, configs, dumps), never entries")
      ->type_name("FILE");
  harvest.add_option("--words", a->words, "Word lists, one word a line, tried as file names in every known folder")
      ->type_name("FILE");
  harvest.add_option("--doubtful", a->doubtful,
                     "Where the hits not taken go: NAME<TAB>HASH<TAB>CHANCE<TAB>FAMILY a line, CHANCE "
                     "being the share of the family's names likely wrong");
  harvest.add_option("--max-wrong-share", a->share,
                     "Take a family of candidates whole when at most this share of its names is "
                     "expected wrong by chance (default 0.002); in others only names whose content "
                     "agrees with the extension")
      ->check(CLI::Range(0.0, 1.0));
  // Zero threads is refused while parsing, so Harvest can pass the number on unchecked.
  harvest.add_option("-j,--jobs", a->jobs, "Threads that read and try (default: all cores)")
      ->check(CLI::Range(1u, 1024u));
  harvest.add_flag("--json", a->json, "Print the summary as one JSON object");
  harvest.add_flag("-q,--quiet", a->quiet, "No progress line");
  return [a](const ZondConsole& console) { return Harvest(*a, console); };
}

}  // namespace zond::cli
