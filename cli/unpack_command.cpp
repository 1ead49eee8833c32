// zond unpack ARCHIVE [ENTRY|GLOB|#HEX8|MORE.zond]... [-o DIR] [--names FILE] [-j N]
// [--include GLOB]... [--exclude GLOB]... [--keep-going] [-q] [--overwrite | --skip-existing]
// [--dry-run] [-O] [--name-encoding ENC]: each archive through the parallel unpacker into its own folder (or what
// the dry run would write, or the bytes to standard output), one "zond: NAME: MESSAGE" line
// per failure and one summary line per archive on success.
//
// Arguments: the rule of archive_arguments.h, as `zond list` has it.
#include <cstdlib>
#include <memory>
#include <optional>
#include <unordered_set>
#include <thread>

#include "archive/inflate/stage_times.h"
#include "archive/output/direct_output.h"
#include "archive/output/entry_writer.h"
#include "archive/output/output_path.h"
#include "archive/unpack/parallel_unpack.h"
#include "cli/archive_arguments.h"
#include "cli/command.h"
#include "cli/dry_run_unpack.h"
#include "cli/entry_choice.h"
#include "cli/entry_naming.h"
#include "cli/existing_files.h"
#include "cli/listed_output.h"
#include "cli/made_folders.h"
#include "cli/name_base_option.h"
#include "cli/opened_archive.h"
#include "cli/progress_bar.h"
#include "cli/space_check.h"
#include "cli/standard_output_entries.h"
#include "platform/failure.h"
#include "platform/standard_streams.h"

namespace zond::cli {
namespace {

struct UnpackOptions {
  std::vector<std::string> arguments;  // archives and selectors, as given
  std::string output;
  std::string names;
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::string> includes;
  std::vector<std::string> excludes;
  bool keep_going = false;
  bool quiet = false;
  bool verbose = false;
  bool overwrite = false;
  bool skip_existing = false;
  bool dry_run = false;
  bool to_stdout = false;
  bool guess_ext = false;
  bool no_space_check = false;
  std::string name_encoding;

  ExistingFiles existing() const {
    if (skip_existing) return ExistingFiles::kKept;
    return overwrite ? ExistingFiles::kReplacedReadOnlyToo : ExistingFiles::kReplaced;
  }
};

// The folder of one archive: -o DIR for a single archive, DIR/NAME/ for each of several
// (NAME: the last part of the archive's own output folder), or the archive's own.
std::string RootOf(const UnpackOptions& options, const std::string& archive, bool several) {
  if (options.output.empty()) return OutputRoot(archive);
  if (!several) return RootWithSeparator(options.output);
  return RootWithSeparator(options.output) + UnpackFolderName(archive) + platform::PathSeparator();
}

// Two archives that would unpack into one folder mix their files (or the later overwrites
// the earlier): refused before anything is written.
void CheckRootsDiffer(const std::vector<std::string>& archives, const std::vector<std::string>& roots) {
  for (size_t i = 0; i < roots.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (SameFileKey(roots[i]) == SameFileKey(roots[j]))
        throw Failure(archives[j] + " and " + archives[i] + " would both unpack into " + roots[i]);
    }
  }
}

// One command over all its archives.
class UnpackCommand {
 public:
  UnpackCommand(const UnpackOptions& options, const ZondConsole& console)
      : options_(options),
        console_(console),
        name_text_(options.name_encoding),
        arguments_(SplitArchiveArguments(options.arguments)),
        choice_(arguments_.selectors, options.includes, options.excludes) {}

  int Run() {
    if (options_.to_stdout && console_.out_is_terminal)
      throw Failure("-O: standard output is a terminal; send it to a file or a pipe");
    std::vector<std::string> roots;
    for (const std::string& archive : arguments_.archives)
      roots.push_back(RootOf(options_, archive, Several()));
    if (!options_.to_stdout) CheckRootsDiffer(arguments_.archives, roots);
    if (options_.to_stdout) platform::WriteStandardOutputAsBytes();
    for (size_t i = 0; i < roots.size() && !output_lost_; ++i) {
      const std::string& path = arguments_.archives[i];
      std::unique_ptr<const OpenedArchive> archive;
      try {
        StageTimer opening(Stage::kOpenArchive);
        archive = std::make_unique<const OpenedArchive>(path);
      } catch (const Failure&) {
        Fail(path, Described(std::current_exception()));
        unread_archive_ = true;
        continue;
      }
      UnpackArchive(path, *archive, Names(), roots[i]);
    }
    // An archive that could not be read may have held what a selector asked for.
    if (!unread_archive_ && !output_lost_) {
      for (const std::string& message : choice_.NothingFound(Several())) Fail({}, message);
    }
    if (StageTimes::Enabled()) console_.err << StageTimes::Finish();
    return failed_ ? kExitFailure : kExitSuccess;
  }

 private:
  bool Several() const { return arguments_.archives.size() > 1; }

  // A failure with the system's reason, and with the file it names when that is not said
  // anyway (Fail names the archive when there are several).
  std::string Described(std::exception_ptr failure) const {
    return Several() ? FailureTextWithReason(failure) : DetailedFailureText(failure);
  }

  // "zond: [ARCHIVE: ]MESSAGE"; the archive is named when there are several (and the message
  // does not name it already).
  void Fail(const std::string& archive, const std::string& message) {
    const bool named = !Several() || archive.empty() || NamesItsFile(message);
    ReportError(console_, named ? message : archive + ": " + message);
    failed_ = true;
  }

  // Loaded once, after the first archive opens: a name base that cannot be read fails the
  // whole command.
  const NameBase& Names() {
    StageTimer loading(Stage::kNameBase);
    if (!names_) names_.emplace(LoadNames(options_.names, console_));
    return *names_;
  }

  bool Chosen(const RecordTable& table, uint32_t index, const std::string& name) {
    return choice_.Takes(table.records[index].hash, name);
  }

  // The path of the file kept for an entry (--skip-existing), or none. Decided before the run
  // starts, so no worker spends anything on it; an unsafe name is left to the run, which
  // reports it.
  std::optional<std::string> KeptAt(const DirectOutput& paths, uint32_t index, const RecordTable& table,
                                    const std::string& name) const {
    if (options_.existing() != ExistingFiles::kKept) return std::nullopt;
    try {
      const std::string path = paths.PathOf(TargetOf(index, table.records[index], name));
      if (KeepsWhatIsAt(ExistingFiles::kKept, path)) return path;
    } catch (const Failure&) {
    }
    return std::nullopt;
  }

  void UnpackArchive(const std::string& path, const OpenedArchive& archive, const NameBase& names,
                     const std::string& root) {
    // With --guess-ext the heads of the unknown entries are read first. Timed until the run
    // starts.
    StageTimer naming_time(Stage::kNaming);
    const EntryNaming naming(names, archive.source, archive.table, options_.guess_ext, options_.jobs);
    const std::vector<UnpackJob> jobs = ChosenJobs(archive.table, naming);
    if (options_.to_stdout || options_.dry_run) {
      naming_time.Stop();
      if (options_.to_stdout) return ToStandardOutput(path, archive, jobs);
      return DryRun(path, archive, jobs, root);
    }
    WriteFiles(path, archive, naming, jobs, root, naming_time);
  }

  // The entries chosen, with their resolved names (kept files among them).
  std::vector<UnpackJob> ChosenJobs(const RecordTable& table, const EntryNaming& naming) {
    std::vector<UnpackJob> jobs;
    for (uint32_t i = 0; i < table.records.size(); ++i) {
      std::string name = name_text_(naming(table.records[i].hash));
      if (Chosen(table, i, name)) jobs.push_back({i, std::move(name)});
    }
    return jobs;
  }

  // Fails the archive when its entries cannot fit (CheckFreeSpace), unless --no-space-check.
  bool FitsOrReported(const std::string& path, const OpenedArchive& archive,
                      const std::vector<UnpackJob>& jobs, const std::string& root) {
    if (options_.no_space_check) return true;
    try {
      CheckFreeSpace(archive.table, jobs, root, options_.existing());
      return true;
    } catch (const Failure&) {
      Fail(path, Described(std::current_exception()));
      return false;
    }
  }

  // No entry to write: says so and makes no folder (a table cut short is still a failure).
  void NothingToUnpack(const std::string& path, const OpenedArchive& archive) {
    if (archive.table.short_at) {
      Fail(path, Described(std::make_exception_ptr(archive.ShortTableFailure())));
      return;
    }
    const size_t count = archive.table.records.size();
    // A file of other bytes can pass the header rule as a table of no entries (a tar file).
    const uint64_t after_header = archive.source.Size() > kHeaderSize ? archive.source.Size() - kHeaderSize : 0;
    if (count == 0 && after_header > 0)
      ReportError(console_, "warning: " + path + " holds no entries, yet " + Counted(after_header, "byte", "bytes") +
                                " follow its header: it may be no ZOND archive");
    if (Several()) console_.out << path << ": ";
    console_.out << "Nothing unpacked: "
                 << (count == 0 ? "the archive has no entries"
                                : "no entry of " + std::to_string(count) + " is chosen")
                 << '\n';
  }

  void WriteFiles(const std::string& path, const OpenedArchive& archive, const EntryNaming& naming,
                  const std::vector<UnpackJob>& jobs, const std::string& root,
                  StageTimer& naming_time) {
    if (jobs.empty()) return NothingToUnpack(path, archive);
    if (!FitsOrReported(path, archive, jobs, root)) return;
    std::vector<std::string> chosen;
    for (const UnpackJob& job : jobs) chosen.push_back(job.name);
    // Made first, so a folder that cannot be made is reported as itself, not as an entry.
    MadeFolders made(root, chosen);
    // Opened once, here: every worker writes into this folder, whatever its path names later.
    std::shared_ptr<const platform::OutputFolder> root_folder;
    try {
      root_folder = OpenOutputFolder(root);
      made.NoteMissing(root_folder);
    } catch (const Failure&) {
      return Fail(path, Described(std::current_exception()));
    }
    ParallelUnpackOptions run;
    const platform::ReadOnlyFiles read_only = ReadOnlyFilesFor(options_.existing());
    // No entry may replace the archive being read, whatever its name there.
    const std::optional<platform::FileIdentity> archive_file = platform::IdentityOf(path);
    ListedFiles listed;
    run.make_output = [&]() -> std::unique_ptr<EntryOutput> {
      auto output = std::make_unique<DirectOutput>(root_folder, read_only, archive_file);
      if (options_.verbose) return std::make_unique<ListedOutput>(std::move(output), listed);
      return output;
    };
    // No more workers than their outputs fit the limit of open files.
    run.workers = std::min(options_.jobs, DirectOutput::MostAtOnce());
    run.keep_going = options_.keep_going;
    uint32_t kept = 0;                          // entries skipped
    std::unordered_set<std::string> kept_files;  // the files kept for them
    uint32_t named = 0;  // of the entries to write: all of them are written on success
    const DirectOutput paths(root);  // asked only for paths here
    run.select = [&](uint32_t index, const std::string& name) {
      if (!Chosen(archive.table, index, name)) return false;
      const std::optional<std::string> kept_at = KeptAt(paths, index, archive.table, name);
      if (!kept_at) {
        if (naming.Named(archive.table.records[index].hash)) ++named;
        return true;
      }
      ++kept;
      kept_files.insert(SameFileKey(*kept_at));
      return false;
    };
    naming_time.Stop();
    // -v lists the files as they are kept, in place of the progress bar.
    std::optional<ProgressBar> bar;
    if (options_.verbose) {
      run.progress = [&](const UnpackProgress&) { PrintListed(listed); };
    } else if (console_.err_is_terminal && !options_.quiet) {
      bar.emplace(console_.err, "entries", console_.err_columns);
      run.progress = [&bar](const UnpackProgress& p) { bar->Update(p); };
    }
    const UnpackResult result =
        ParallelUnpack(archive.source, archive.table,
                       [&](uint32_t hash) { return name_text_(naming(hash)); }, run);
    if (bar) bar->Finish();
    PrintListed(listed);
    StageTimer finishing(Stage::kFinish);
    if (!Reported(path, archive, result, kept, root)) {
      made.RemoveEmpty(root_folder);  // the folders of entries never written
      return;
    }
    console_.out << "Unpacked " << Counted(result.written, "entry", "entries") << " ("
                 << Counted(result.bytes, "byte", "bytes") << ", " << named << " named) into "
                 << root;
    // Files, and the entries skipped for them when several share one.
    if (options_.skip_existing) {
      console_.out << "; " << Counted(kept_files.size(), "existing file", "existing files") << " kept";
      if (kept > kept_files.size()) console_.out << " (" << Counted(kept, "entry", "entries") << " skipped)";
    }
    console_.out << '\n';
  }

  void PrintListed(ListedFiles& listed) {
    std::string lines;
    for (const std::string& file : listed.Take()) lines += file + '\n';
    console_.out << lines;
  }

  void DryRun(const std::string& path, const OpenedArchive& archive,
              const std::vector<UnpackJob>& jobs, const std::string& root) {
    if (!FitsOrReported(path, archive, jobs, root)) return;
    DryRunResult dry;
    try {
      dry = DryRunUnpack(archive, jobs, root, options_.existing(), options_.keep_going, console_.out);
    } catch (const Failure&) {  // the output folder could not be made
      return Fail(path, Described(std::current_exception()));
    }
    if (!Reported(path, archive, dry.run, 0, root)) return;
    console_.out << "Would unpack " << Counted(dry.run.written, "entry", "entries") << " ("
                 << Counted(dry.run.bytes, "byte", "bytes") << ") into " << root << ": "
                 << dry.fresh << " new, " << dry.replaced << " replace, " << dry.kept << " skip\n";
  }

  void ToStandardOutput(const std::string& path, const OpenedArchive& archive,
                        const std::vector<UnpackJob>& jobs) {
    // A long run to a pipe shows how far it has come, on the terminal behind standard error.
    std::optional<ProgressBar> bar;
    std::function<void(const UnpackProgress&)> progress;
    if (console_.err_is_terminal && !options_.quiet) {
      bar.emplace(console_.err, "entries", console_.err_columns);
      progress = [&bar](const UnpackProgress& p) { bar->Update(p); };
    }
    const std::optional<UnpackResult> result =
        UnpackToStream(archive, jobs, options_.keep_going, console_.out, progress);
    if (bar) bar->Finish();
    // The failed stream is reported once, by the check of standard output at the end.
    if (!result) {
      output_lost_ = true;
      failed_ = true;
      return;
    }
    Reported(path, archive, *result);
  }

  // " (it is read-only; --overwrite replaces it)" after the refusal to replace a read-only file
  // in `root`, which only an explicit --overwrite lifts; "" for any other failure.
  std::string OverwriteHint(const std::string& root, const RecordTable& table, const EntryFailure& f) const {
    if (root.empty() || f.name.empty() || options_.existing() != ExistingFiles::kReplaced) return {};
    try {
      const std::string file = DirectOutput(root).PathOf(TargetOf(f.index, table.records[f.index], f.name));
      if (platform::KindOfPath(file) == platform::PathKind::kReadOnlyFile)
        return " (it is read-only; --overwrite replaces it)";
    } catch (const Failure&) {
    }
    return {};
  }

  // Reports the run's failures; true when there were none. A failure without an entry name
  // is the record table's short end, which stands for every entry it has no record of, so
  // that the counts add up to the table's, the `kept` entries skipped for files already there
  // among them.
  bool Reported(const std::string& path, const OpenedArchive& archive, const UnpackResult& result,
                uint32_t kept = 0, const std::string& root = {}) {
    for (const EntryFailure& f : result.failures)
      Fail(path, f.name.empty() ? Described(std::make_exception_ptr(archive.ShortTableFailure()))
                                : f.name + ": " + f.message + OverwriteHint(root, archive.table, f));
    if (result.failures.empty()) return true;
    const RecordTable& table = archive.table;
    const uint64_t unread = table.short_at ? table.count - *table.short_at - 1 : 0;
    if (options_.keep_going)
      Fail(path, Counted(result.failures.size() + unread, "entry", "entries") + " failed, " +
                     std::to_string(result.written) + (options_.dry_run ? " would be written" : " written") +
                     (kept > 0 ? ", " + std::to_string(kept) + " skipped for files already there" : ""));
    return false;
  }

  const UnpackOptions& options_;
  const ZondConsole& console_;
  const NameText name_text_;
  const ArchiveArguments arguments_;
  EntryChoice choice_;
  std::optional<NameBase> names_;
  bool failed_ = false;
  bool unread_archive_ = false;
  bool output_lost_ = false;
};

}  // namespace

CommandRunner SetupUnpackCommand(CLI::App& command) {
  auto options = std::make_shared<UnpackOptions>();
  command
      .add_option("archive", options->arguments,
                  "ARCHIVE [ENTRY|GLOB|#HEX8|MORE.zond]...: the archive, then entries to unpack "
                  "and more archives (see below)")
      ->type_name("")
      ->required();
  CLI::Option* output = command.add_option(
      "-o,--output", options->output,
      "Output folder (default: beside the archive, its file name up to its first dot: "
      "my.mod.v2.zond gives my/); with several archives each goes to DIR/NAME/");
  AddNamesOption(command, options->names);
  command.add_option("-j,--jobs", options->jobs,
                     "Workers that inflate (default: all cores); where cores are spare, each "
                     "hands its files to writer threads (up to 4)")
      ->check(WholeNumber())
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
  CLI::Option* quiet = command.add_flag("-q,--quiet", options->quiet, "No progress bar");
  CLI::Option* verbose =
      command.add_flag("-v,--verbose", options->verbose,
                       "List each file on standard output as it is written (in place of the progress bar)")
          ->excludes(quiet);
  command.add_flag("--guess-ext", options->guess_ext,
                   "Unknown entries whose content has a known signature get its extension "
                   "(__Unknown/HEX8.dds); selectors, --include and --exclude see that name");
  AddNameEncodingOption(command, options->name_encoding);
  CLI::Option* overwrite = command.add_flag(
      "--overwrite", options->overwrite,
      "Replace files already there (the default), read-only ones too (their name, not their bytes)");
  CLI::Option* skip = command.add_flag("--skip-existing", options->skip_existing,
                                       "Keep every file already there and skip its entry")
                          ->excludes(overwrite);
  CLI::Option* dry_run = command.add_flag(
      "-n,--dry-run", options->dry_run,
      "Write nothing; print new|replace|skip, size and path of each entry, checking what the "
      "run checks: names, data ranges, free space, and the output as the run walks it (a file "
      "or link in the way, the archive itself, a folder you cannot write); exit status 1 when "
      "an entry would fail");
  command.add_flag("--no-space-check", options->no_space_check,
                   "Write even when the entries claim more bytes than the output's file system "
                   "has free (by default such a run is refused before anything is written)");
  command.add_flag("-O,--to-stdout", options->to_stdout,
                   "Write the entries' bytes to standard output in table order, nothing on disk "
                   "(not to a terminal)")
      ->excludes(output)
      ->excludes(overwrite)
      ->excludes(skip)
      ->excludes(dry_run)
      ->excludes(verbose);
  command.footer(
      "The first argument is the archive; each further argument ending in .zond (any case) is\n"
      "another archive, and every other one selects entries in each archive: a resolved name\n"
      "(also taken literally), a GLOB ('*', '?', '[abc]' within a folder, '**' across) or #HEX8\n"
      "(a hash). A selector or an --include that matches no entry is an error (exit status 1).\n"
      "Several archives: each is unpacked into its own folder, with one summary line each.\n\n" +
      command.get_footer());
  return [options](const ZondConsole& console) {
    // Where the time goes, for the benchmark's breakdown (bench/README.md).
    if (std::getenv("ZOND_STAGE_TIMES")) StageTimes::Start();
    return UnpackCommand(*options, console).Run();
  };
}

}  // namespace zond::cli
