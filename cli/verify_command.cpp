// zond verify ARCHIVE [--names FILE] [-j N] [-q]: every finding of the verifier as
// "zond: NAME: TEXT", a note when entries share packed data, then one summary line with the
// total the entries claim; exit status 1 when anything was found. The streams are read on all
// cores, with a progress bar on a terminal.
#include <memory>
#include <optional>
#include <thread>

#include "archive/format/byte_source.h"
#include "archive/unpack/window_unpack.h"
#include "archive/verify/archive_verify.h"
#include "cli/command.h"
#include "cli/human_size.h"
#include "cli/name_base_option.h"
#include "cli/progress_bar.h"
#include "platform/failure.h"

namespace zond::cli {
namespace {

struct VerifyCommandOptions {
  std::string archive;
  std::string names;
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  bool quiet = false;
};

// "165947 bytes", and its size for people from 1 MiB on: "70368744177664 bytes (64.0 TiB)".
std::string ClaimedBytes(uint64_t bytes) {
  std::string text = Counted(bytes, "byte", "bytes");
  if (bytes >= (uint64_t{1} << 20)) text += " (" + HumanSize(bytes) + ")";
  return text;
}

int Verify(const VerifyCommandOptions& options, const ZondConsole& console) {
  const FileSource source(options.archive);
  const NameBase names = LoadNames(options.names, console);
  std::optional<ProgressBar> bar;
  VerifyOptions run;
  run.workers = options.jobs;
  if (console.err_is_terminal && !options.quiet) {
    bar.emplace(console.err, "entries", console.err_columns);
    run.progress = [&bar](const VerifyProgress& p) {
      bar->Update(ProgressFigures{p.entries_done, p.entries_total, p.bytes_done, p.bytes_total});
    };
  }
  const VerifyReport report =
      VerifyArchive(source, [&names](uint32_t hash) { return names.ResolveEntryName(hash); }, run);
  if (bar) bar->Finish();
  if (!report.header_accepted) throw Failure(kInvalidArchiveText, options.archive, "");
  for (const VerifyFinding& f : report.findings)
    ReportError(console, f.name.empty() ? f.text : f.name + ": " + f.text);
  if (report.overlaps.entries > 0)
    console.out << options.archive << ": note: "
                << Counted(report.overlaps.entries, "entry shares", "entries share")
                << " packed data with another, which the format allows\n";
  console.out << options.archive << ": " << Counted(report.count, "entry", "entries") << ", "
              << ClaimedBytes(report.claimed_bytes) << " in all, "
              << (report.big_endian ? "big" : "little") << "-endian, "
              << Counted(report.findings.size(), "problem", "problems") << '\n';
  return report.findings.empty() ? kExitSuccess : kExitFailure;
}

}  // namespace

CommandRunner SetupVerifyCommand(CLI::App& command) {
  auto options = std::make_shared<VerifyCommandOptions>();
  command.add_option("archive", options->archive, "The archive")->required();
  AddNamesOption(command, options->names);
  command.add_option("-j,--jobs", options->jobs,
                     "Streams read at once (default: all cores); entries with the same data share one")
      ->check(WholeNumber())
      ->check(CLI::Range(1u, 1024u));
  command.add_flag("-q,--quiet", options->quiet, "No progress bar");
  return [options](const ZondConsole& console) { return Verify(*options, console); };
}

}  // namespace zond::cli
