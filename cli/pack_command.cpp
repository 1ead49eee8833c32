// zond pack DIR -o ARCHIVE [--big-endian] [--level 0-9] [--names-out FILE] [--skip-unsafe] [-q]:
// every regular file under DIR into a new archive (see archive/archive_writer.h), and
// optionally the packed names as a name base. Names that unpack would not give back exactly
// (archive/pack_names.h) stop the run before anything is written, each listed; with
// --skip-unsafe they are left out, each listed, and the rest is packed.
#include <memory>
#include <optional>

#include "archive/archive_writer.h"
#include "archive/pack_names.h"
#include "cli/command.h"
#include "cli/progress_bar.h"
#include "platform/files.h"

namespace zond::cli {
namespace {

struct PackCommandOptions {
  std::string folder;
  std::string archive;
  bool big_endian = false;
  int level = 9;
  std::string names_out;
  bool skip_unsafe = false;
  bool quiet = false;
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

// Each name that cannot be packed, on a line of its own.
void ListRefused(const std::vector<RefusedName>& refused, bool left_out, const ZondConsole& console) {
  for (const RefusedName& r : refused)
    ReportError(console, (left_out ? "left out " : "") + QuotedName(r.name) + ": " + r.problem);
  if (!refused.empty() && !left_out)
    ReportError(console, Counted(refused.size(), "file", "files") +
                             " cannot be packed so that unpack gives them back exactly; nothing "
                             "was written (--skip-unsafe packs the others)");
}

int Pack(const PackCommandOptions& options, const ZondConsole& console) {
  platform::SkippedFiles skipped;
  std::vector<PackInput> inputs = CollectPackInputs(options.folder, &skipped);
  if (skipped.Total() > 0) ReportError(console, "warning: " + SkippedText(skipped));
  const std::vector<RefusedName> refused = TakeUnpackableNames(inputs);
  ListRefused(refused, options.skip_unsafe, console);
  if (!refused.empty() && !options.skip_unsafe) return kExitFailure;
  std::optional<ProgressBar> bar;
  PackProgressReport progress;
  if (console.err_is_terminal && !options.quiet) {
    bar.emplace(console.err, "files", console.err_columns);
    progress = [&bar](const PackProgress& p) {
      bar->Update(ProgressFigures{p.files_done, p.files_total, p.bytes_done, p.bytes_total});
    };
  }
  const PackResult result = WriteArchive(std::move(inputs), options.archive,
                                         {options.big_endian, options.level}, progress);
  if (bar) bar->Finish();
  if (!options.names_out.empty()) WriteNames(result.names, options.names_out);
  console.out << "Packed " << Counted(result.count, "entry", "entries") << " ("
              << result.compressed << " compressed) into " << options.archive << ", "
              << Counted(result.archive_size, "byte", "bytes");
  if (!refused.empty()) console.out << "; " << Counted(refused.size(), "file", "files") << " left out";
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
  command.add_flag("-q,--quiet", options->quiet, "No progress bar");
  command.add_flag("--skip-unsafe", options->skip_unsafe,
                   "Leave out (and list) the files whose names unpack would not give back "
                   "exactly ('\\', ':', line breaks, device names, ...) instead of failing");
  return [options](const ZondConsole& console) { return Pack(*options, console); };
}

}  // namespace zond::cli
