// What `zond unpack` does about a file that is already where an entry goes: replace it (the
// default), replace it even when it is read-only (--overwrite given), or keep it and skip the
// entry (--skip-existing). A folder in the way is never replaced. The dry run asks the same
// questions and prints the answer as `new`, `replace` or `skip`.
#pragma once

#include <string>

#include "platform/files.h"

namespace zond::cli {

enum class ExistingFiles {
  kReplaced,            // a read-only file fails the entry
  kReplacedReadOnlyToo, // the rename replaces the name, never the old file's bytes
  kKept,                // any file there stays; its entry is skipped
};

platform::ReadOnlyFiles ReadOnlyFilesFor(ExistingFiles existing);

// True when the entry whose output is `path` is skipped: files are kept and something other
// than a folder is there (a folder fails the entry as always).
bool KeepsWhatIsAt(ExistingFiles existing, const std::string& path);

enum class PlannedWrite { kNew, kReplace, kSkip };
const char* PlannedWriteWord(PlannedWrite write);  // "new", "replace", "skip"

// What a run would do at `path` now. Fails as the run would, with "Cannot create file "%s".
// %s", for a folder there or a read-only file that is not to be replaced.
PlannedWrite PlanWriteAt(ExistingFiles existing, const std::string& path);

// The key under which two output paths name one file on this system (case folded on
// Windows, whose file systems ignore case; the path as it is elsewhere).
std::string SameFileKey(const std::string& path);

}  // namespace zond::cli
