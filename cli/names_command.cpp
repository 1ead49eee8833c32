// zond names check | merge | harvest: how a name list fares against archives, one list made
// from many, and names for unknown entries found in the archives' own data. The work is in
// namebase/name_list and archive/name_harvest; this file parses and prints.
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <thread>

#include "cli/command.h"
#include "cli/name_base_option.h"
#include "cli/names_commands.h"
#include "cli/opened_archive.h"
#include "namebase/hash_name.h"
#include "namebase/name_list.h"
#include "platform/failure.h"
#include "platform/files.h"

namespace zond::cli {
namespace {

// One object serves both check and merge: CLI11 fills the fields of the subcommand that was given,
// and the others keep their defaults.
struct NamesOptions {
  // check
  std::string list;
  // Their order is the index into the per-archive counts that PrintCheck reads.
  std::vector<std::string> archives;
  bool unused = false;
  bool hits = false;
  // merge
  std::vector<std::string> lists;
  std::string output;
  std::vector<std::string> only_hits;
  bool crlf = false;
};

// A list file's bytes; "-" is standard input.
std::string ReadList(const std::string& path, const ZondConsole& console) {
  if (path != "-") return platform::ReadWholeFile(path);
  std::string bytes(std::istreambuf_iterator<char>(console.in), {});
  if (console.in.bad()) throw Failure(kStreamReadError);
  return bytes;
}

// The entry hashes of each archive, each closed once its table is read: the same archive may
// be named twice, and an archive is opened without sharing.
std::vector<std::vector<uint32_t>> EntryHashes(const std::vector<std::string>& paths) {
  // all[a] belongs to paths[a]. An archive with no entries still adds an empty vector, so the two
  // stay in step.
  std::vector<std::vector<uint32_t>> all;
  for (const std::string& path : paths) {
    const OpenedArchive archive(path);
    // With part of the table missing, lines that do name an entry could count as naming nothing,
    // so a short table is a failure here and not a warning.
    if (archive.table.short_at) throw archive.ShortTableFailure();
    std::vector<uint32_t>& hashes = all.emplace_back();
    for (const EntryRecord& r : archive.table.records) hashes.push_back(r.hash);
  }
  return all;
}

// naming_in[k] counts the lines that name an entry in k + 1 archives, and zero counts are left
// out. {5, 0, 2} gives " (in 1 archive: 5, in 3 archives: 2)"; all zeros, or no counts, give an
// empty string, so the caller's line ends without brackets.
std::string InArchives(const std::vector<uint64_t>& naming_in) {
  std::string text;
  for (size_t k = 0; k < naming_in.size(); ++k) {
    if (naming_in[k] == 0) continue;
    text += text.empty() ? " (" : ", ";
    text += "in " + Counted(k + 1, "archive", "archives") + ": " + std::to_string(naming_in[k]);
  }
  return text.empty() ? text : text + ")";
}

// mark says that the list's bytes start with a byte-order mark, first_holds_mark that the mark is
// still in the first line after splitting; the second only chooses the wording and counts only
// when mark is set.
void PrintCheck(const NamesOptions& o, const NameListCheck& c, bool mark, bool first_holds_mark,
                std::ostream& out) {
  std::string text;
  text += o.list + ": " + Counted(c.lines, "line", "lines") + ", " + std::to_string(c.empty) +
          " empty, " + std::to_string(c.duplicate) + " duplicate, " +
          std::to_string(c.colliding) + " colliding with another line's hash\n";
  if (mark) {
    text += o.list + (first_holds_mark ? ": starts with a byte-order mark, which the name base "
                                          "reads as part of the first line (names merge drops it)\n"
                                        : ": starts with a byte-order mark (skipped)\n");
  }
  text += "lines that name an entry: " + std::to_string(c.naming) + InArchives(c.naming_in) + "\n";
  text += "lines that name nothing: " + std::to_string(c.naming_nothing) + "\n";
  for (size_t a = 0; a < o.archives.size(); ++a) {
    text += o.archives[a] + ": " + Counted(c.entries[a], "entry", "entries") + ", " +
            std::to_string(c.unnamed[a]) + " that no line names\n";
  }
  out << text;
}

int Check(const NamesOptions& o, const ZondConsole& console) {
  const std::string bytes = ReadList(o.list, console);
  const bool mark = bytes.rfind(kByteOrderMark, 0) == 0;
  const std::vector<std::string> lines = NameBaseLines(bytes);
  // Looks at the split lines and not at the bytes, because NameBaseLines decides whether the mark
  // stays, and a mark left in the first line becomes part of the name that is checked.
  const bool first_holds_mark = !lines.empty() && lines[0].rfind(kByteOrderMark, 0) == 0;
  const NameListCheck check = CheckNameList(lines, EntryHashes(o.archives));
  if (!o.unused && !o.hits) {
    PrintCheck(o, check, mark, mark && first_holds_mark, console.out);
    return kExitSuccess;
  }
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    const LineUse use = check.use[i];
    // The second test skips a line when its being a hit differs from what was asked. With --hits,
    // a kNames line compares true with true and is printed; with --unused, o.hits is false, so the
    // same line is skipped and repeats or collision losers are printed. Empty lines appear in
    // neither output.
    if (use == LineUse::kEmpty || (use == LineUse::kNames) != o.hits) continue;
    text += lines[i] + '\n';
  }
  console.out << text;
  return kExitSuccess;
}

int Merge(const NamesOptions& o, const ZondConsole& console) {
  std::vector<std::string> lists;
  // Every list is held in memory before WriteNameList runs, so the output path may also be one of
  // the input lists. The order of the arguments decides which of two equal lines is seen first.
  for (const std::string& path : o.lists) lists.push_back(ReadList(path, console));
  std::vector<uint32_t> keep;
  for (const std::vector<uint32_t>& hashes : EntryHashes(o.only_hits))
    keep.insert(keep.end(), hashes.begin(), hashes.end());
  // binary_search needs sorted data; hashes that several archives share may stay repeated, since
  // only presence is asked.
  std::sort(keep.begin(), keep.end());
  // Stays empty without --only-hits. The test below is on the option and not on keep: archives
  // given but holding no entries must set a filter that rejects every hash, not switch filtering
  // off. The lambda refers to the local keep, so it must not outlive this call.
  std::function<bool(uint32_t)> keeps;
  if (!o.only_hits.empty())
    keeps = [&keep](uint32_t h) { return std::binary_search(keep.begin(), keep.end(), h); };
  const std::vector<std::string> merged = MergeNameLists(lists, keeps);
  WriteNameList(o.output, merged, o.crlf);
  console.out << "Merged " << Counted(o.lists.size(), "list", "lists") << " into " << o.output
              << ": " << Counted(merged.size(), "line", "lines") << '\n';
  return kExitSuccess;
}

// CLI11 keeps references to the fields of o, so o must live until parsing is over;
// SetupNamesCommand sees to that through its shared pointer.
void SetupCheck(CLI::App& check, NamesOptions& o) {
  check.add_option("list", o.list, "The name list ('-': standard input)")->required();
  check.add_option("archives", o.archives, "The archives")->required();
  CLI::Option* unused = check.add_flag(
      "--unused", o.unused, "Print only the lines that name nothing (also repeats and lines that "
                            "lose a hash collision to an earlier line)");
  // Check relies on this exclusion: it looks only at o.hits to choose between the two listings.
  check.add_flag("--hits", o.hits, "Print only the lines that name an entry")->excludes(unused);
}

void SetupMerge(CLI::App& merge, NamesOptions& o) {
  merge.add_option("lists", o.lists, "The name lists, in order ('-': standard input)")->required();
  merge.add_option("-o,--output", o.output, "The merged list, written atomically")->required();
  merge.add_option("--only-hits", o.only_hits,
                   "Keep only the lines that name an entry of these archives")
      ->type_name("ARCHIVE");
  merge.add_flag("--crlf", o.crlf, "End lines with CR LF instead of LF");
}

}  // namespace

CommandRunner SetupNamesCommand(CLI::App& command) {
  auto options = std::make_shared<NamesOptions>();
  // Exactly one subcommand must be given, which lets the runner below treat guess as the case that
  // remains.
  command.require_subcommand(1);
  CLI::App* check = command.add_subcommand(
      "check", "How a name list fares against archives: lines, repeats, collisions, hits");
  CLI::App* merge = command.add_subcommand(
      "merge", "One list from many: first-seen order, no repeats or empty lines, LF line breaks");
  CLI::App* harvest = command.add_subcommand(
      "harvest", "Find names for unknown entries in the archives' own data and other files");
  CLI::App* guess = command.add_subcommand(
      "guess", "Try every name that patterns stand for against the unknown entries");
  SetupCheck(*check, *options);
  SetupMerge(*merge, *options);
  auto run_harvest = SetupHarvestCommand(*harvest);
  auto run_guess = SetupGuessCommand(*guess);
  // Capturing options keeps the parsed values alive until the command runs. The subcommand
  // pointers are owned by command, so the runner must be called while command still exists.
  return [options, check, merge, harvest, run_harvest, run_guess](const ZondConsole& console) {
    if (check->parsed()) return Check(*options, console);
    if (merge->parsed()) return Merge(*options, console);
    if (harvest->parsed()) return run_harvest(console);
    return run_guess(console);
  };
}

}  // namespace zond::cli
