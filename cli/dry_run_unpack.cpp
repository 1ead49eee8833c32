#include "cli/dry_run_unpack.h"

#include <unordered_set>

#include "archive/output/direct_output.h"
#include "archive/output/entry_writer.h"
#include "platform/failure.h"

namespace zond::cli {

DryRunResult DryRunUnpack(const OpenedArchive& archive, const std::vector<UnpackJob>& jobs,
                          const std::string& root, ExistingFiles existing, bool keep_going,
                          std::ostream& out) {
  const DirectOutput paths(root);  // only asked for paths; it writes nothing until opened
  std::unordered_set<std::string> planned;
  DryRunResult result;
  result.run = RunInTableOrder(archive.table, jobs, keep_going, [&](const UnpackJob& job) {
    const EntryRecord& record = archive.table.records[job.index];
    const std::string path = paths.PathOf(TargetOf(job.index, record, job.name));
    const std::string key = SameFileKey(path);
    const PlannedWrite write =
        planned.count(key) ? PlannedWrite::kReplace : PlanWriteAt(existing, path);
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
