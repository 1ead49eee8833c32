// zond names guess: names for unknown entries from patterns, every candidate a pattern stands
// for tried against the unknown hashes on all cores. The work is in archive/names/name_guess;
// this file reads the options, says what each pattern will cost and give before it starts,
// draws the progress line and prints the summary.
#include <nlohmann/json.hpp>

#include <memory>
#include <thread>

#include "archive/names/name_guess.h"
#include "archive/names/name_pattern.h"
#include "cli/command.h"
#include "cli/discovery_output.h"
#include "cli/list_formats.h"
#include "cli/name_base_option.h"
#include "cli/names_commands.h"
#include "cli/opened_archive.h"

namespace zond::cli {
namespace {

// Tries all candidates of the user's patterns against the hashes that the name base leaves
// unnamed, and writes the hits to one or two files. SetupGuessCommand binds the options to a
// shared GuessArguments, and the function it returns passes that to Guess after parsing. Guess
// turns down bad outputs and patterns first, then opens the archives, loads the names and plans
// every pattern before the single Run. An atomic counter links that run to the progress line. The
// files are written before the summary, which is either text or one JSON object.
struct GuessArguments {
  std::vector<std::string> archives;
  std::string names;
  std::vector<std::string> patterns;
  std::vector<std::string> words;
  std::string output;
  std::string doubtful;
  double share = OddsLimits{}.share;
  // hardware_concurrency may return 0 when the number of cores is not known; max keeps at least
  // one thread.
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  bool json = false;
  bool quiet = false;
};

// "0.70 per unknown hash" style: chance hits per hash sought.
std::string PerHash(double expected, uint32_t unknown) {
  // With no unknown hash there is nothing to divide by, and the figure is 0. Otherwise 0.0055
  // expected hits over 2 hashes give about 0.0028.
  return Estimate(unknown == 0 ? 0 : expected / unknown) + " per unknown hash";
}

int Guess(const GuessArguments& a, const ZondConsole& console) {
  std::vector<std::pair<std::string, std::string>> inputs;
  for (const std::string& p : a.archives) inputs.emplace_back("the archive", p);
  // An empty name means no base was given, and a base read from standard input has no file that an
  // output could replace.
  if (!a.names.empty() && a.names != kNamesFromInput) inputs.emplace_back("the name base", a.names);
  for (const std::string& p : a.words) inputs.emplace_back("the word list", p);
  RefuseOutputAmongInputs("-o", a.output, inputs);
  if (!a.doubtful.empty()) {
    // Added after -o has been checked, since -o would otherwise be found among its own inputs. It
    // keeps both outputs from being one file.
    inputs.emplace_back("the output", a.output);
    RefuseOutputAmongInputs("--doubtful", a.doubtful, inputs);
  }
  // The result is dropped; the call is there to throw on a malformed pattern.
  for (const std::string& pattern : a.patterns) ParsePattern(pattern);  // before any reading
  // Held by pointer, so an opened archive keeps its address while the vector grows, and it stays
  // open until the guess has run.
  std::vector<std::unique_ptr<OpenedArchive>> archives;
  for (const std::string& path : a.archives) {
    archives.push_back(std::make_unique<OpenedArchive>(path));
    if (archives.back()->table.short_at) throw archives.back()->ShortTableFailure();
  }
  const NameBase names = LoadNames(a.names, console);
  std::vector<HarvestArchive> sources;
  for (const auto& archive : archives) sources.push_back({archive->source, archive->table});
  NameGuess guess(sources, names, ReadWords(a.words), a.jobs, OddsLimits{a.share, OddsLimits{}.by_chance});
  // The sum over all patterns, which the progress line copies when it is made, so planning must be
  // finished by then.
  uint64_t total = 0;
  std::string before;
  for (const std::string& pattern : a.patterns) {
    const GuessPatternFigures& f = guess.Plan(pattern);
    total += f.candidates;
    before += "guess: " + pattern + ": " + Grouped(f.candidates) + " candidates against " +
              Counted(guess.unknown_hashes(), "unknown hash", "unknown hashes") + ": about " +
              Estimate(f.expected_chance_hits) + " chance hits expected (" +
              PerHash(f.expected_chance_hits, guess.unknown_hashes()) + ")\n";
  }
  // Flushed so that the cost can be read before a long run starts. With --json it is left out, to
  // keep the output one JSON object.
  if (!a.json) console.out << before << std::flush;
  // Atomic because it is read for the progress line while Run is still counting.
  std::atomic<uint64_t> done{0};
  GuessResult r;
  {
    // The inner block ends the line's life before anything else is printed. r is declared outside
    // it to outlive the block.
    const ProgressLine line(console, console.err_is_terminal && !a.quiet, [&done, total](double seconds) {
      const uint64_t d = done;
      std::string text = "guess: " + Grouped(d) + " of " + Grouped(total) + " candidates";
      if (seconds > 0) text += " (" + Grouped(static_cast<uint64_t>(static_cast<double>(d) / seconds)) + "/s)";
      return text;
    });
    r = guess.Run(&done);
  }
  std::vector<std::string> found;
  for (const HarvestedName& n : r.found) found.push_back(n.name);
  WriteFound(a.output, found);
  // Written even when empty, so a file from an earlier run does not pass for this one's result.
  if (!a.doubtful.empty()) WriteDoubtful(a.doubtful, r.doubtful);
  if (a.json) {
    nlohmann::ordered_json patterns = nlohmann::ordered_json::array();
    for (const GuessPatternFigures& f : r.patterns) {
      patterns.push_back({{"pattern", f.pattern}, {"candidates", f.candidates},
                          {"expected_chance_hits", f.expected_chance_hits}, {"hits", f.hits},
                          {"named", f.named}, {"expected_wrong", f.expected_wrong}});
    }
    PrintJson({{"archives", a.archives}, {"unknown_hashes", r.unknown_hashes}, {"named_entries", r.named_entries},
               {"found", r.found.size()}, {"doubtful", r.doubtful.size()}, {"expected_wrong", r.expected_wrong},
               {"refused_unsafe", r.refused_unsafe}, {"patterns", patterns}},
              console.out);
    return kExitSuccess;
  }
  std::string text;
  for (const GuessPatternFigures& f : r.patterns) {
    text += "guess: " + f.pattern + ": " + Counted(f.hits, "hit", "hits") + ", " + std::to_string(f.named) +
            " named, about " + Estimate(f.expected_wrong) + " of them wrong\n";
  }
  if (!r.doubtful.empty())
    text += "guess: " + Counted(r.doubtful.size(), "doubtful name", "doubtful names") +
            (a.doubtful.empty() ? " left out (--doubtful FILE keeps them)\n" : " written to " + a.doubtful + "\n");
  if (r.refused_unsafe > 0)
    text += "guess: " + Counted(r.refused_unsafe, "name", "names") +
            " refused: unpacking would refuse them (Unsafe file name)\n";
  text += "guess: " + Counted(r.named_entries, "unknown entry", "unknown entries") + " named, about " +
          Estimate(r.expected_wrong) + " of the names expected to be wrong\n";
  console.out << text;
  return kExitSuccess;
}

}  // namespace

std::function<int(const ZondConsole&)> SetupGuessCommand(CLI::App& guess) {
  // CLI11 keeps references to these fields and fills them while parsing, after this function has
  // returned. The returned lambda shares ownership, so the caller must keep it at least until
  // parsing is done.
  auto a = std::make_shared<GuessArguments>();
  guess.add_option("archives", a->archives, "The archives")->required();
  AddNamesOption(guess, a->names);
  guess.add_option("--pattern", a->patterns,
                   "Literal text with slots: {word} (the word lists and the known names' words), "
                   "{0-99} or {000-999} (numbers, padded as written), {a-z0-9_:1-6} (a character "
                   "set and a length range), {ext} (an extension learned in the folder, without "
                   "its dot); {{ and }} for braces. May be given more than once")
      ->type_name("P")
      ->required();
  guess.add_option("--words", a->words, "Word lists for {word}, one word a line")->type_name("FILE");
  guess.add_option("-o,--output", a->output,
                   "The names found, one a line, written atomically: a file that is none of the inputs")
      ->required();
  guess.add_option("--doubtful", a->doubtful,
                   "Where the hits not taken go: NAME<TAB>HASH<TAB>CHANCE<TAB>PATTERN a line");
  guess.add_option("--max-wrong-share", a->share,
                   "Take a pattern's names whole when at most this share of them is expected wrong "
                   "by chance (default 0.002); otherwise only names whose content agrees with the extension")
      ->check(CLI::Range(0.0, 1.0));
  guess.add_option("-j,--jobs", a->jobs, "Threads that try candidates (default: all cores)")
      ->check(CLI::Range(1u, 1024u));
  guess.add_flag("--json", a->json, "Print the figures as one JSON object");
  guess.add_flag("-q,--quiet", a->quiet, "No progress line");
  return [a](const ZondConsole& console) { return Guess(*a, console); };
}

}  // namespace zond::cli
