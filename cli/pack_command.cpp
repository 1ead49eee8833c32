// zond pack DIR -o ARCHIVE [--big-endian] [--level 0-9] [--names-out FILE] [--dry-run]: every
// regular file under DIR into a new archive (see archive/archive_writer.h), and optionally the
// packed names as a name base; or, dry, what would be packed.
#include <memory>

#include "archive/archive_writer.h"
#include "cli/command.h"
#include "cli/existing_files.h"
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
};

void WriteNames(const std::vector<std::string>& names, const std::string& path) {
  std::string text;
  for (const std::string& name : names) text += name + '\n';
  platform::AtomicOutputFile file(path);
  file.Write(text.data(), text.size());
  file.Commit();
}

// One line per entry in table order, "HEX8<TAB>SIZE<TAB>NAME", then what would become of the
// archive's path (new or replace; a folder or read-only file there fails as the pack would).
int DryRun(const PackCommandOptions& options, const ZondConsole& console) {
  const std::vector<PlannedEntry> planned = PlanArchive(
      CollectPackInputs(options.folder), options.archive, {options.big_endian, options.level});
  const PlannedWrite write = PlanWriteAt(ExistingFiles::kReplaced, options.archive);
  uint64_t bytes = 0;
  std::string lines;
  for (const PlannedEntry& entry : planned) {
    lines += Hex8(entry.input.hash) + '\t' + std::to_string(entry.size) + '\t' + entry.input.name + '\n';
    bytes += entry.size;
  }
  console.out << lines << "Would pack " << Counted(planned.size(), "entry", "entries") << " ("
              << Counted(bytes, "byte", "bytes") << " before compression) into " << options.archive
              << ": " << PlannedWriteWord(write) << '\n';
  return kExitSuccess;
}

int Pack(const PackCommandOptions& options, const ZondConsole& console) {
  if (options.dry_run) return DryRun(options, console);
  const PackResult result = WriteArchive(CollectPackInputs(options.folder), options.archive,
                                         {options.big_endian, options.level});
  if (!options.names_out.empty()) WriteNames(result.names, options.names_out);
  console.out << "Packed " << Counted(result.count, "entry", "entries") << " ("
              << result.compressed << " compressed) into " << options.archive << ", "
              << Counted(result.archive_size, "byte", "bytes") << '\n';
  return kExitSuccess;
}

}  // namespace

CommandRunner SetupPackCommand(CLI::App& command) {
  auto options = std::make_shared<PackCommandOptions>();
  command.add_option("dir", options->folder, "The folder to pack")->required();
  command.add_option("-o,--output", options->archive, "The archive to write")->required();
  command.add_flag("--big-endian", options->big_endian, "Write a big-endian archive");
  command.add_option("--level", options->level, "zlib level, 0 (store all) to 9 (default)")
      ->check(CLI::Range(0, 9));
  command.add_option("--names-out", options->names_out,
                     "Also write the packed names, one per line (a name base for them)");
  command.add_flag("--dry-run", options->dry_run,
                   "Write nothing; print hash, size and name of each file in table order and "
                   "whether the archive would be new or replaced, with the checks made before "
                   "compressing");
  return [options](const ZondConsole& console) { return Pack(*options, console); };
}

}  // namespace zond::cli
