#include "cli/dry_run_unpack.h"

#include <memory>
#include <unordered_set>

#include "archive/output/direct_output.h"
#include "archive/output/entry_writer.h"
#include "platform/failure.h"

namespace zond::cli {
namespace {

// The output as the run walks it, writing nothing: folders stepped into one name at a time
// from the output folder without following a link, the first missing one where the run would
// make it (a folder this user must be able to write in), and the entry's name checked as the
// run checks it before it takes it. The folder of the entry before is kept open, as entries
// of one folder often follow each other.
class OutputWalk {
 public:
  OutputWalk(const std::string& root, ExistingFiles existing,
             std::optional<platform::FileIdentity> keep)
      : root_(LookAtOutputFolder(root)), existing_(existing), keep_(keep) {}

  // What the run would do for `target` at `path`, failing with the run's message.
  PlannedWrite Plan(const EntryTarget& target, const std::string& path) {
    if (KeepsWhatIsAt(existing_, path)) return PlannedWrite::kSkip;  // decided before the run
    std::shared_ptr<const platform::OutputFolder> folder;
    try {
      folder = FolderOf(target.output_name.folder_part);
    } catch (const Failure& failure) {  // as DirectOutput::Open says it
      throw Failure(CannotCreateFileMessage(platform::AbsolutePath(path), failure.what()));
    }
    if (!folder) return PlannedWrite::kNew;
    return folder->CheckNewFile(target.output_name.file_part, ReadOnlyFilesFor(existing_), keep_)
               ? PlannedWrite::kReplace
               : PlannedWrite::kNew;
  }

 private:
  // The open folder, or nullptr where the run would make it (after the check that it can).
  std::shared_ptr<const platform::OutputFolder> FolderOf(const std::string& folder_part) {
    if (!root_) return nullptr;  // the output folder itself is still to be made
    if (folder_part == last_part_) return last_folder_;
    std::shared_ptr<const platform::OutputFolder> folder = root_;
    for (size_t start = 0; folder && start < folder_part.size();) {
      const size_t end = folder_part.find(platform::PathSeparator(), start);
      std::shared_ptr<const platform::OutputFolder> next =
          folder->Existing(folder_part.substr(start, end - start));
      if (!next) folder->CheckWritable();  // the run makes the rest from here
      folder = std::move(next);
      start = end + 1;
    }
    last_part_ = folder_part, last_folder_ = folder;
    return folder;
  }

  const std::shared_ptr<const platform::OutputFolder> root_;
  const ExistingFiles existing_;
  const std::optional<platform::FileIdentity> keep_;
  std::string last_part_ = "\n";  // no folder part is this
  std::shared_ptr<const platform::OutputFolder> last_folder_;
};

}  // namespace

DryRunResult DryRunUnpack(const OpenedArchive& archive, const std::vector<UnpackJob>& jobs,
                          const std::string& root, ExistingFiles existing, bool keep_going,
                          std::ostream& out) {
  const DirectOutput paths(root);  // only asked for paths; it writes nothing until opened
  // No entry may replace the archive being read, whatever its name there.
  OutputWalk walk(root, existing, platform::IdentityOf(archive.path));
  std::unordered_set<std::string> planned;
  DryRunResult result;
  result.run = RunInTableOrder(archive.table, jobs, keep_going, [&](const UnpackJob& job) {
    const EntryRecord& record = archive.table.records[job.index];
    const EntryTarget target = TargetOf(job.index, record, job.name);
    const std::string path = paths.PathOf(target);
    const std::string key = SameFileKey(path);
    const PlannedWrite write = planned.count(key) ? PlannedWrite::kReplace : walk.Plan(target, path);
    if (write != PlannedWrite::kSkip && !DataWithin(record, archive.source.Size()))
      throw Failure(kStreamReadError);
    out << PlannedWriteWord(write) << '\t' << record.size << '\t' << path << '\n';
    if (write == PlannedWrite::kSkip) {
      ++result.kept;
      return uint64_t{0};
    }
    planned.insert(key);
    ++(write == PlannedWrite::kNew ? result.fresh : result.replaced);
    return uint64_t{record.size};
  });
  // A kept file is no entry written.
  result.run.written -= result.kept;
  return result;
}

}  // namespace zond::cli
