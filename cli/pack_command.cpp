// zond pack DIR -o ARCHIVE [--big-endian] [--level 0-9] [--names-out FILE]: every regular file
// under DIR into a new archive (see archive/archive_writer.h), and optionally the packed names
// as a name base.
#include <memory>

#include "archive/archive_writer.h"
#include "cli/command.h"
#include "platform/files.h"

namespace zond::cli {
namespace {

struct PackCommandOptions {
  std::string folder;
  std::string archive;
  bool big_endian = false;
  int level = 9;
  std::string names_out;
};

void WriteNames(const std::vector<std::string>& names, const std::string& path) {
  std::string text;
  for (const std::string& name : names) text += name + '\n';
  platform::AtomicOutputFile file(path);
  file.Write(text.data(), text.size());
  file.Commit();
}

int Pack(const PackCommandOptions& options, const ZondConsole& console) {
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
      ->check(WholeNumber())
      ->check(CLI::Range(0, 9));
  command.add_option("--names-out", options->names_out,
                     "Also write the packed names, one per line (a name base for them)");
  return [options](const ZondConsole& console) { return Pack(*options, console); };
}

}  // namespace zond::cli
