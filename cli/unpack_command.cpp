// zond unpack ARCHIVE [-o DIR] [--names FILE] [-j N] [--include GLOB]... [--exclude GLOB]...
// [--keep-going] [-q]: the parallel unpacker over the archive, with the progress bar on a
// terminal, one "zond: NAME: MESSAGE" line per failure and one summary line on success.
#include <memory>
#include <optional>
#include <thread>

#include "archive/direct_output.h"
#include "archive/output_path.h"
#include "archive/parallel_unpack.h"
#include "cli/command.h"
#include "cli/glob_matcher.h"
#include "cli/name_base_option.h"
#include "cli/opened_archive.h"
#include "cli/progress_bar.h"

namespace zond::cli {
namespace {

struct UnpackOptions {
  std::string archive;
  std::string output;
  std::string names;
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::string> includes;
  std::vector<std::string> excludes;
  bool keep_going = false;
  bool quiet = false;
};

void ReportFailures(const ParallelUnpackResult& result, const ZondConsole& console) {
  for (const EntryFailure& f : result.failures)
    ReportError(console, f.name.empty() ? f.message : f.name + ": " + f.message);
}

int Unpack(const UnpackOptions& options, const ZondConsole& console) {
  const OpenedArchive archive(options.archive);
  const NameBase names = LoadNames(options.names, console);
  const EntryFilter filter(options.includes, options.excludes);

  const std::string output_root = options.output.empty() ? OutputRoot(options.archive)
                                                         : RootWithSeparator(options.output);
  ParallelUnpackOptions run;
  // No entry may replace the archive being read, whatever its name there.
  const std::optional<platform::FileIdentity> archive_file = platform::IdentityOf(options.archive);
  run.make_output = [&output_root, &archive_file] {
    return std::make_unique<DirectOutput>(output_root, archive_file);
  };
  run.workers = options.jobs;
  run.keep_going = options.keep_going;
  if (!options.includes.empty() || !options.excludes.empty())
    run.select = [&filter](const std::string& name) { return filter.Selects(name); };
  std::optional<ProgressBar> bar;
  if (console.err_is_terminal && !options.quiet) {
    bar.emplace(console.err);
    run.progress = [&bar](const UnpackProgress& p) { bar->Update(p); };
  }
  const ParallelUnpackResult result =
      ParallelUnpack(archive.source, archive.table,
                     [&names](uint32_t hash) { return names.ResolveEntryName(hash); }, run);
  if (bar) bar->Finish();

  ReportFailures(result, console);
  if (!result.failures.empty()) {
    // A short table's one failure stands for every entry it has no record of, so that the
    // counts add up to the table's.
    const RecordTable& table = archive.table;
    const uint64_t unread = table.short_at ? table.count - *table.short_at - 1 : 0;
    if (options.keep_going)
      ReportError(console, Counted(result.failures.size() + unread, "entry", "entries") +
                               " failed, " + std::to_string(result.written) + " written");
    return kExitFailure;
  }
  console.out << "Unpacked " << Counted(result.written, "entry", "entries") << " ("
              << Counted(result.bytes, "byte", "bytes") << ") into "
              << output_root << '\n';
  return kExitSuccess;
}

}  // namespace

CommandRunner SetupUnpackCommand(CLI::App& command) {
  auto options = std::make_shared<UnpackOptions>();
  command.add_option("archive", options->archive, "The archive")->required();
  command.add_option("-o,--output", options->output,
                     "Output folder (default: the archive's name without extension, beside it)");
  AddNamesOption(command, options->names);
  command.add_option("-j,--jobs", options->jobs,
                     "Workers that inflate (default: all cores); up to half the cores, each has "
                     "a writer thread for its files")
      ->check(CLI::Range(1u, 1024u));
  command.add_option("--include", options->includes,
                     "Only names matching GLOB ('*', '?' within a folder, '**' across)")
      ->type_name("GLOB")
      ->allow_extra_args(false);
  command.add_option("--exclude", options->excludes, "Skip names matching GLOB")
      ->type_name("GLOB")
      ->allow_extra_args(false);
  command.add_flag("--keep-going", options->keep_going,
                   "Go on after a failing entry and report every failure");
  command.add_flag("-q,--quiet", options->quiet, "No progress bar");
  return [options](const ZondConsole& console) { return Unpack(*options, console); };
}

}  // namespace zond::cli
