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
#include "cli/entry_naming.h"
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
  bool guess_ext = false;
};

// The selected entries that the name base names (every one is written on success).
uint32_t NamedAmongSelected(const RecordTable& table, const EntryNaming& naming,
                            const ParallelUnpackOptions& run) {
  uint32_t named = 0;
  for (const EntryRecord& r : table.records) {
    if (naming.Named(r.hash) && (!run.select || run.select(naming(r.hash)))) ++named;
  }
  return named;
}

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
  run.make_output = [&output_root] { return std::make_unique<DirectOutput>(output_root); };
  run.workers = options.jobs;
  run.keep_going = options.keep_going;
  if (!options.includes.empty() || !options.excludes.empty())
    run.select = [&filter](const std::string& name) { return filter.Selects(name); };
  std::optional<ProgressBar> bar;
  if (console.err_is_terminal && !options.quiet) {
    bar.emplace(console.err);
    run.progress = [&bar](const UnpackProgress& p) { bar->Update(p); };
  }
  const EntryNaming naming(names, archive.source, archive.table, options.guess_ext, options.jobs);
  const ParallelUnpackResult result = ParallelUnpack(
      archive.source, archive.table, [&naming](uint32_t hash) { return naming(hash); }, run);
  if (bar) bar->Finish();

  ReportFailures(result, console);
  if (!result.failures.empty()) {
    if (options.keep_going)
      ReportError(console, Counted(result.failures.size(), "entry", "entries") + " failed, " +
                               std::to_string(result.written) + " written");
    return kExitFailure;
  }
  console.out << "Unpacked " << Counted(result.written, "entry", "entries") << " ("
              << Counted(result.bytes, "byte", "bytes") << ", "
              << NamedAmongSelected(archive.table, naming, run) << " named) into "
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
                     "Only names matching GLOB ('*', '?', '[abc]' within a folder, '**' across)")
      ->type_name("GLOB")
      ->allow_extra_args(false);
  command.add_option("--exclude", options->excludes, "Skip names matching GLOB")
      ->type_name("GLOB")
      ->allow_extra_args(false);
  command.add_flag("--keep-going", options->keep_going,
                   "Go on after a failing entry and report every failure");
  command.add_flag("-q,--quiet", options->quiet, "No progress bar");
  command.add_flag("--guess-ext", options->guess_ext,
                   "Unknown entries whose content has a known signature get its extension "
                   "(__Unknown/HEX8.dds); --include and --exclude see that name");
  return [options](const ZondConsole& console) { return Unpack(*options, console); };
}

}  // namespace zond::cli
