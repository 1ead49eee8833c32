// zond mount ARCHIVE... MOUNTPOINT [--names FILE] [--guess-ext] [--name-encoding ENC] [-f]
// [-o allow_other|allow_root]: the archives as a read-only file system (Linux, libfuse3),
// exactly the tree `zond unpack` writes: one archive at the mount point itself, several each
// in a folder named as `zond unpack A B -o DIR` names them. The entries unpack would refuse
// are left out, each told once on standard error. A build without libfuse3 keeps the
// command, which says why it cannot mount. (Linux only: zond.exe has no mount command.)
#include <memory>
#include <thread>

#include "archive/access/archive_reads.h"
#include "archive/browse/unpack_tree.h"
#include "archive/output/output_path.h"
#include "cli/archive_arguments.h"
#include "cli/command.h"
#include "cli/entry_naming.h"
#include "cli/name_base_option.h"
#include "cli/opened_archive.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#ifdef ZOND_HAVE_FUSE
#include "cli/mount/fuse_mount.h"
#endif

namespace zond::cli {
namespace {

constexpr const char* kKernelOptions[] = {"allow_other", "allow_root"};

struct MountOptions {
  std::vector<std::string> arguments;  // the archives, then the mount point
  std::string names;
  std::string name_encoding;
  bool guess_ext = false;
  bool foreground = false;
  std::vector<std::string> kernel_options;
};

#ifdef ZOND_HAVE_FUSE

// One archive opened for the mount, with everything its files need while mounted.
struct ArchiveOnMount {
  std::unique_ptr<OpenedArchive> archive;
  std::unique_ptr<ArchiveReads> reads;
};

int Mount(const MountOptions& o, const ZondConsole& console) {
  const std::vector<std::string> paths(o.arguments.begin(), o.arguments.end() - 1);
  MountSettings settings{o.arguments.back(), o.foreground, o.kernel_options};
  CheckMountPoint(settings.mount_point);
  const bool several = paths.size() > 1;
  std::vector<std::string> folders;
  for (const std::string& path : paths) folders.push_back(UnpackFolderName(path));
  for (size_t i = 0; i < folders.size() && several; ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (folders[i] == folders[j])
        throw Failure(paths[j] + " and " + paths[i] + " would both be mounted as " + folders[i]);
    }
  }
  const NameText name_text(o.name_encoding);
  InflationMemory memory;
  std::vector<ArchiveOnMount> opened;
  std::vector<MountedArchive> mounted;
  UnpackTree tree;
  std::vector<LeftOut> left_out;
  const std::string shown_root = RootWithSeparator(platform::AbsolutePath(settings.mount_point));
  std::unique_ptr<NameBase> names;
  for (uint32_t i = 0; i < paths.size(); ++i) {
    ArchiveOnMount on;
    on.archive = std::make_unique<OpenedArchive>(paths[i]);
    if (!names) names = std::make_unique<NameBase>(LoadNames(o.names, console));
    if (on.archive->table.short_at) ReportError(console, DetailedFailureText(std::make_exception_ptr(on.archive->ShortTableFailure())));
    const RecordTable& table = on.archive->table;
    const EntryNaming naming(*names, on.archive->source, table, o.guess_ext,
                             std::max(1u, std::thread::hardware_concurrency()));
    MountedArchive m;
    m.path = paths[i];
    m.table = &table;
    for (const EntryRecord& record : table.records) m.names.push_back(name_text(naming(record.hash)));
    const uint32_t top = several ? tree.AddArchiveFolder(folders[i], i) : UnpackTree::kRoot;
    tree.AddArchive(top, i, table, [&m](uint32_t index) { return m.names[index]; },
                    several ? shown_root + folders[i] + platform::PathSeparator() : shown_root, left_out);
    on.reads = std::make_unique<ArchiveReads>(on.archive->source, table, memory);
    m.reads = on.reads.get();
    TakeFileFacts(m);
    opened.push_back(std::move(on));
    mounted.push_back(std::move(m));
  }
  for (const LeftOut& l : left_out)
    ReportError(console, (several ? paths[l.archive] + ": " : "") + l.name + ": " + l.message);
  console.err.flush();
  // Ctrl-C, SIGTERM and SIGHUP unmount from here on.
  platform::StopEndingOnInterrupt();
  ServeMount(tree, mounted, settings, console.err);
  return kExitSuccess;
}

#else

int Mount(const MountOptions&, const ZondConsole&) {
  throw Failure(
      "mount: this zond was built without FUSE (libfuse3 was not found when it was built); "
      "install libfuse3-dev and fuse3 and build it again");
}

#endif

}  // namespace

CommandRunner SetupMountCommand(CLI::App& command) {
  auto options = std::make_shared<MountOptions>();
  command.add_option("archives", options->arguments, "The archives, then the mount point (an empty folder)")
      ->required()
      ->expected(2, -1)
      ->type_name("ARCHIVE... MOUNTPOINT");
  AddNamesOption(command, options->names);
  command.add_flag("--guess-ext", options->guess_ext,
                   "Name unknown entries __Unknown/HEX8.EXT by their content (as unpack does)");
  AddNameEncodingOption(command, options->name_encoding);
  command.add_flag("-f,--foreground", options->foreground,
                   "Stay in the foreground (Ctrl-C unmounts); otherwise go to the background once "
                   "mounted (unmount with fusermount3 -u MOUNTPOINT)");
  command.add_option("-o", options->kernel_options, "Mount option: allow_other or allow_root")
      ->type_name("OPTION")
      ->delimiter(',')
      ->check(CLI::IsMember(std::vector<std::string>(std::begin(kKernelOptions), std::end(kKernelOptions))));
  const std::string inherited = command.get_footer();
  command.footer(inherited.substr(0, inherited.find("Exit status:")) +
                 "Exit status: 0 once mounted (in the background) or unmounted (with -f, also by\n"
                 "Ctrl-C, SIGTERM or SIGHUP), 1 a failure, 2 a usage error.");
  return [options](const ZondConsole& console) { return Mount(*options, console); };
}

}  // namespace zond::cli
