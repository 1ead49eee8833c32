/*
 * Decides what happens to an entry whose output path may already be taken, from the chosen policy
 * and the kind of thing found there. The answers describe the moment of the call, so a path that
 * changes later needs a new question.
 */
#include "cli/existing_files.h"

#include "archive/unpack/collision_groups.h"

namespace zond::cli {

platform::ReadOnlyFiles ReadOnlyFilesFor(ExistingFiles existing) {
  return existing == ExistingFiles::kReplacedReadOnlyToo ? platform::ReadOnlyFiles::kReplaced
                                                         : platform::ReadOnlyFiles::kKept;
}

bool KeepsWhatIsAt(ExistingFiles existing, const std::string& path) {
  if (existing != ExistingFiles::kKept) return false;
  const platform::PathKind kind = platform::KindOfPath(path);
  return kind == platform::PathKind::kFile || kind == platform::PathKind::kReadOnlyFile;
}

const char* PlannedWriteWord(PlannedWrite write) {
  switch (write) {
    case PlannedWrite::kNew: return "new";
    case PlannedWrite::kReplace: return "replace";
    case PlannedWrite::kSkip: return "skip";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

PlannedWrite PlanWriteAt(ExistingFiles existing, const std::string& path) {
  const platform::PathKind kind = platform::KindOfPath(path);
  if (kind == platform::PathKind::kNothing) return PlannedWrite::kNew;
  // Keeping is settled before the check below, so a read-only file is skipped rather than failing;
  // a folder goes on to the check.
  if (existing == ExistingFiles::kKept && kind != platform::PathKind::kFolder)
    return PlannedWrite::kSkip;
  // Fails with the run's own message for a folder or a kept read-only file.
  platform::CheckReplaceable(path, ReadOnlyFilesFor(existing));
  return PlannedWrite::kReplace;
}

std::string SameFileKey(const std::string& path) {
  // The separator tells the systems apart: a backslash selects the folded key.
  return platform::PathSeparator() == '\\' ? CollisionKey(path) : path;
}

}  // namespace zond::cli
