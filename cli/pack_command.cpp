// zond pack DIR -o ARCHIVE [--big-endian] [--level 0-9] [--names-out FILE] [--dry-run]
// [--skip-unsafe] [-q]: every regular file under DIR into a new archive (see
// archive/pack/archive_writer.h), and optionally the packed names as a name base; or, dry,
// what would be packed. Names that unpack would not give back exactly
// (archive/pack/pack_names.h) stop the run before anything is written, each listed; with
// --skip-unsafe they are left out, each listed, and the rest is packed.
#include <memory>
#include <optional>

#include "archive/pack/archive_writer.h"
#include "archive/pack/pack_names.h"
#include "cli/command.h"
#include "cli/existing_files.h"
#include "cli/progress_bar.h"
#include "namebase/hash_name.h"
#include "platform/files.h"

namespace zond::cli {
namespace {

struct PackCommandOptions {
  std::string folder;
  std::string archive;
  bool big_endian = false;
  int level = 9;
  std::string names_out;
  bool dry_run = false;
  bool skip_unsafe = false;
  bool quiet = false;
  bool verbose = false;
};

void WriteNames(const std::vector<std::string>& names, const std::string& path) {
  std::string text;
  for (const std::string& name : names) text += name + '\n';
  platform::AtomicOutputFile file(path);
  file.Write(text.data(), text.size());
  file.Commit();
}

// "left out what is not a regular file: 2 symbolic links, 1 FIFO".
std::string SkippedText(const platform::SkippedFiles& s) {
  std::string text;
  const auto add = [&text](size_t n, const char* one, const char* many) {
    if (n > 0) text += (text.empty() ? "" : ", ") + Counted(n, one, many);
  };
  add(s.symbolic_links, "symbolic link", "symbolic links");
  add(s.fifos, "FIFO", "FIFOs");
  add(s.sockets, "socket", "sockets");
  add(s.devices, "device", "devices");
  add(s.others, "other", "others");
  return "left out what is not a regular file: " + text;
}

// The files to pack and every problem that stops the pack before anything is written, each
// reported on a line of its own: the files that cannot be read or looked at, the names that
// cannot be packed (left out instead with --skip-unsafe), and what the plan finds (two names
// with one hash, the archive's place, ...). What is no regular file is counted in a warning.
// The dry run and the pack make the same plan.
struct CheckedPlan {
  PackPlan plan;
  size_t left_out = 0;  // names left out with --skip-unsafe
};
std::optional<CheckedPlan> PlanChecked(const PackCommandOptions& options, const ZondConsole& console) {
  platform::SkippedFiles skipped;
  std::vector<std::string> unreadable;
  std::vector<PackInput> inputs = CollectPackInputs(options.folder, &skipped, &unreadable);
  if (skipped.Total() > 0) ReportError(console, "warning: " + SkippedText(skipped));
  const std::vector<RefusedName> refused = TakeUnpackableNames(inputs);
  for (const RefusedName& r : refused)
    ReportError(console, (options.skip_unsafe ? "left out " : "") + QuotedName(r.name) + ": " + r.problem);
  CheckedPlan checked{PlanArchive(std::move(inputs), options.archive, {options.big_endian, options.level}),
                      options.skip_unsafe ? refused.size() : 0};
  for (const std::string& problem : unreadable) ReportError(console, problem);
  for (const std::string& problem : checked.plan.problems) ReportError(console, problem);
  if (!refused.empty() && !options.skip_unsafe) {
    ReportError(console, Counted(refused.size(), "file", "files") +
                             " cannot be packed so that unpack gives them back exactly; nothing "
                             "was written (--skip-unsafe packs the others)");
    return std::nullopt;
  }
  if (!unreadable.empty() || !checked.plan.problems.empty()) return std::nullopt;
  return checked;
}

// One line per entry in table order, "HEX8<TAB>SIZE<TAB>NAME", then what would become of the
// archive's path (new or replace).
int DryRun(const PackCommandOptions& options, const ZondConsole& console) {
  const std::optional<CheckedPlan> checked = PlanChecked(options, console);
  if (!checked) return kExitFailure;
  const PlannedWrite write = PlanWriteAt(ExistingFiles::kReplaced, options.archive);
  uint64_t bytes = 0;
  std::string lines;
  for (const PlannedEntry& entry : checked->plan.entries) {
    lines += Hex8(entry.input.hash) + '\t' + std::to_string(entry.size) + '\t' + entry.input.name + '\n';
    bytes += entry.size;
  }
  console.out << lines << "Would pack " << Counted(checked->plan.entries.size(), "entry", "entries") << " ("
              << Counted(bytes, "byte", "bytes") << " before compression) into " << options.archive
              << ": " << PlannedWriteWord(write) << '\n';
  return kExitSuccess;
}

int Pack(const PackCommandOptions& options, const ZondConsole& console) {
  if (options.dry_run) return DryRun(options, console);
  const std::optional<CheckedPlan> checked = PlanChecked(options, console);
  if (!checked) return kExitFailure;
  // -v lists the files as they are packed, in place of the progress bar.
  std::optional<ProgressBar> bar;
  PackProgressReport progress;
  if (options.verbose) {
    progress = [&console](const PackProgress& p) {
      std::string lines;
      for (const std::string& name : p.packed) lines += name + '\n';
      console.out << lines;
    };
  } else if (console.err_is_terminal && !options.quiet) {
    bar.emplace(console.err, "files", console.err_columns);
    progress = [&bar](const PackProgress& p) {
      bar->Update(ProgressFigures{p.files_done, p.files_total, p.bytes_done, p.bytes_total});
    };
  }
  const PackResult result =
      WritePlannedArchive(checked->plan, options.archive, {options.big_endian, options.level}, progress);
  if (bar) bar->Finish();
  if (!options.names_out.empty()) WriteNames(result.names, options.names_out);
  console.out << "Packed " << Counted(result.count, "entry", "entries") << " ("
              << result.compressed << " compressed) into " << options.archive << ", "
              << Counted(result.archive_size, "byte", "bytes");
  if (checked->left_out > 0)
    console.out << "; " << Counted(checked->left_out, "file", "files") << " left out";
  console.out << '\n';
  return kExitSuccess;
}

}  // namespace

CommandRunner SetupPackCommand(CLI::App& command) {
  auto options = std::make_shared<PackCommandOptions>();
  command.add_option("dir", options->folder, "The folder to pack")->required();
  command.add_option("-o,--output", options->archive, "The archive to write")->required();
  command.add_flag("--big-endian", options->big_endian, "Write a big-endian archive");
  command.add_option("--level", options->level, "zlib level, 0 (store all) to 9 (default)")
      ->check(WholeNumber())
      ->check(CLI::Range(0, 9));
  command.add_option("--names-out", options->names_out,
                     "Also write the packed names, one per line (a name base for them)");
  command.add_flag("-n,--dry-run", options->dry_run,
                   "Write nothing; print hash, size and name of each file in table order and "
                   "whether the archive would be new or replaced, with the checks made before "
                   "compressing");
  command.add_flag("--skip-unsafe", options->skip_unsafe,
                   "Leave out (and list) the files whose names unpack would not give back "
                   "exactly on Linux and Windows ('\\', ':', '?', control bytes, device names, a "
                   "trailing dot, ...) instead of failing");
  CLI::Option* quiet = command.add_flag("-q,--quiet", options->quiet, "No progress bar");
  command.add_flag("-v,--verbose", options->verbose,
                   "List each file on standard output as it is packed (in place of the progress bar)")
      ->excludes(quiet);
  return [options](const ZondConsole& console) { return Pack(*options, console); };
}

}  // namespace zond::cli
