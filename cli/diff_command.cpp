// zond diff OLD.zond NEW.zond [--names FILE] [--json] [--content] [-a] [--name-encoding ENC]:
// one line per entry that differs, "added|removed|changed<TAB>NAME" (changed with a third
// field: what differs, "size", "zsize", "data"), "same" lines too with -a, in order of name,
// then one summary line; or one JSON object. Exit status 0 when the archives hold the same
// entries, 1 when they differ, 2 on an error (as diff and cmp have it).
#include <algorithm>
#include <memory>

#include "archive/diff/archive_diff.h"
#include "cli/command.h"
#include "cli/list_formats.h"
#include "cli/name_base_option.h"
#include "cli/opened_archive.h"
#include "namebase/hash_name.h"
#include "platform/failure.h"

namespace zond::cli {
namespace {

constexpr int kExitDifferent = 1;
constexpr int kExitTrouble = 2;

struct DiffOptions {
  std::string old_archive;
  std::string new_archive;
  std::string names;
  std::string name_encoding;
  bool json = false;
  bool content = false;
  bool all = false;
};

struct NamedDiff {
  std::string name;
  // Points into the vector that DiffArchives returned, which must outlive this and must not be
  // resized meanwhile.
  const EntryDiff* diff;
};

// kSame breaks out to the final return. With no default label, compilers can warn when a new
// status is not handled here.
const char* StatusWord(DiffStatus status) {
  switch (status) {
    case DiffStatus::kAdded: return "added";
    case DiffStatus::kRemoved: return "removed";
    case DiffStatus::kChanged: return "changed";
    case DiffStatus::kSame: break;
  }
  return "same";
}

// The order of the tests fixes the order of the words, both in the text's third field and in the
// JSON "differs" array.
std::vector<std::string> WhatDiffers(const EntryDiff& d) {
  std::vector<std::string> what;
  if (d.size_differs) what.emplace_back("size");
  if (d.zsize_differs) what.emplace_back("zsize");
  if (d.data_differs) what.emplace_back("data");
  return what;
}

// "size" and "data" give "size,data"; an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : ",") + w;
  return text;
}

nlohmann::ordered_json RecordJson(const EntryRecord& r) {
  return {{"offset", r.offset}, {"zsize", r.zsize}, {"size", r.size}, {"compressed", !IsStored(r)}};
}

// The entries come from `shown` but the totals from `counts`, so "same" can be 1 while no such
// entry is listed.
void PrintJsonDiff(const DiffOptions& o, const std::vector<NamedDiff>& shown, const DiffCounts& counts,
                   std::ostream& out) {
  // Made an array explicitly: a default value is null, and with nothing to show it would print as
  // null instead of [].
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  for (const NamedDiff& n : shown) {
    nlohmann::ordered_json e = {{"hash", Hex8(n.diff->hash)}, {"name", n.name},
                                {"status", StatusWord(n.diff->status)}};
    if (n.diff->status == DiffStatus::kChanged) e["differs"] = WhatDiffers(*n.diff);
    // An added entry has no old record and a removed one no new record; the key is then left out,
    // not set to null.
    if (n.diff->old_record) e["old"] = RecordJson(*n.diff->old_record);
    if (n.diff->new_record) e["new"] = RecordJson(*n.diff->new_record);
    entries.push_back(std::move(e));
  }
  PrintJson({{"old", o.old_archive}, {"new", o.new_archive}, {"content", o.content},
             {"added", counts.added}, {"removed", counts.removed}, {"changed", counts.changed},
             {"same", counts.same}, {"entries", std::move(entries)}},
            out);
}

// Opens and checks both archives, compares them, sorts the entries to be shown and prints them.
// Both tables are checked before any result is printed, so a short one yields no partial listing.
// Failures leave as exceptions, which the runner turns into kExitTrouble.
int Diff(const DiffOptions& o, const ZondConsole& console) {
  const OpenedArchive old_archive(o.old_archive);
  const OpenedArchive new_archive(o.new_archive);
  // A table cut short would show its missing records as removed or added.
  for (const OpenedArchive* a : {&old_archive, &new_archive}) {
    if (a->table.short_at) throw a->ShortTableFailure();
  }
  const NameBase names = LoadNames(o.names, console);
  const NameText name_text(o.name_encoding);
  const std::vector<EntryDiff> diffs = DiffArchives({old_archive.source, old_archive.table},
                                                    {new_archive.source, new_archive.table}, o.content);
  std::vector<NamedDiff> shown;
  for (const EntryDiff& d : diffs) {
    // Names get their output encoding before the sort, so the order is that of the text printed.
    // The address of d stays valid because diffs is const and outlives `shown`.
    if (d.status != DiffStatus::kSame || o.all)
      shown.push_back({name_text(names.ResolveEntryName(d.hash)), &d});
  }
  // Stable, so entries whose printed names are equal keep the order DiffArchives gave them.
  std::stable_sort(shown.begin(), shown.end(),
                   [](const NamedDiff& a, const NamedDiff& b) { return a.name < b.name; });
  // Counted over all the diffs, not over `shown`, so -a changes neither the summary nor the exit
  // status.
  const DiffCounts counts = CountDiffs(diffs);
  if (o.json) {
    PrintJsonDiff(o, shown, counts, console.out);
  } else {
    for (const NamedDiff& n : shown) {
      console.out << StatusWord(n.diff->status) << '\t' << n.name;
      if (n.diff->status == DiffStatus::kChanged) console.out << '\t' << Joined(WhatDiffers(*n.diff));
      console.out << '\n';
    }
    console.out << counts.added << " added, " << counts.removed << " removed, " << counts.changed
                << " changed, " << counts.same << " the same\n";
  }
  // Output that is lost is trouble, not a difference (the command line reports it).
  if (!console.out.flush()) return kExitTrouble;
  // 1 added, 1 removed and 1 changed sum to 3, giving status 1; three entries that are the same
  // leave the sum at 0, giving status 0.
  return counts.added + counts.removed + counts.changed == 0 ? kExitSuccess : kExitDifferent;
}

}  // namespace

CommandRunner SetupDiffCommand(CLI::App& command) {
  // CLI11 fills these fields through references after this function has returned. The runner's
  // captured pointer keeps them alive, so the caller must hold the runner from before parsing
  // until the run.
  auto options = std::make_shared<DiffOptions>();
  command.add_option("old", options->old_archive, "The older archive")->required();
  command.add_option("new", options->new_archive, "The newer archive")->required();
  AddNamesOption(command, options->names);
  AddNameEncodingOption(command, options->name_encoding);
  command.add_flag("--json", options->json, "Print one JSON object");
  command.add_flag("--content", options->content,
                   "Compare the unpacked bytes (both entries inflated) instead of the packed bytes "
                   "and the check value");
  command.add_flag("-a,--all", options->all, "Print the entries that are the same too");
  // The name base's note stays; the exit statuses are diff's own.
  const std::string inherited = command.get_footer();
  // Cuts off the inherited exit statuses so that they do not contradict the ones below. When the
  // footer has no such text, find returns npos and substr keeps all of it.
  command.footer(inherited.substr(0, inherited.find("Exit status:")) +
                 "An entry is matched by its hash. Without --content the data are told apart\n"
                 "without inflation: a compressed entry's check value, then its packed bytes.\n"
                 "Exit status: 0 the archives hold the same entries, 1 they differ, 2 an error.");
  return [options](const ZondConsole& console) {
    // Exceptions are caught here because status 1 already means "different": a failure has to end
    // as 2, whatever status other commands give it.
    try {
      return Diff(*options, console);
    } catch (const std::exception&) {
      ReportError(console, DetailedFailureText(std::current_exception()));
      return kExitTrouble;
    }
  };
}

}  // namespace zond::cli
