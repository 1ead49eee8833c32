#include "cli/space_check.h"

#include <algorithm>
#include <unordered_map>

#include "archive/output/direct_output.h"
#include "archive/output/entry_writer.h"
#include "cli/human_size.h"
#include "platform/failure.h"
#include "platform/files.h"

namespace zond::cli {

uint64_t SpaceNeeded(const RecordTable& table, const std::vector<UnpackJob>& jobs,
                     const std::string& root, ExistingFiles existing, uint64_t free_bytes) {
  uint64_t claimed = 0;
  for (const UnpackJob& job : jobs) claimed += table.records[job.index].size;
  if (claimed <= free_bytes) return claimed;
  // Closer: what each output path ends up holding, less what is there now.
  const DirectOutput paths(root);  // asked only for paths
  std::unordered_map<std::string, std::pair<std::string, uint32_t>> last;  // key: path, size
  for (const UnpackJob& job : jobs) {
    try {
      const std::string path = paths.PathOf(TargetOf(job.index, table.records[job.index], job.name));
      last[SameFileKey(path)] = {path, table.records[job.index].size};
    } catch (const Failure&) {
      // An unsafe name writes nothing.
    }
  }
  uint64_t needed = 0;
  uint64_t freed = 0;
  uint64_t largest = 0;  // a file replaced frees its room only once the new one is complete
  for (const auto& [key, file] : last) {
    if (KeepsWhatIsAt(existing, file.first)) continue;
    needed += file.second;
    largest = std::max<uint64_t>(largest, file.second);
    freed += platform::AllocatedSizeOf(file.first);
  }
  needed = needed > freed ? needed - freed : 0;
  return std::max(needed, largest);
}

void CheckFreeSpace(const RecordTable& table, const std::vector<UnpackJob>& jobs,
                    const std::string& root, ExistingFiles existing) {
  const std::optional<uint64_t> free_bytes = platform::FreeSpaceFor(root);
  if (!free_bytes) return;
  const uint64_t needed = SpaceNeeded(table, jobs, root, existing, *free_bytes);
  if (needed <= *free_bytes) return;
  throw Failure("Not enough free space in \"" + platform::AbsolutePath(root) +
                "\": the entries to write claim " + HumanSize(needed) + ", " +
                HumanSize(*free_bytes) + " is free there (--no-space-check writes anyway)");
}

}  // namespace zond::cli
