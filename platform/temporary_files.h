// The temporary files of this process (an output file before its rename, pack's scratch
// data): one form for their names, a registry of those that exist now, so that an interrupt
// can remove every one before the process ends, and the removal of the ones an earlier
// process left behind (it was killed, or the machine stopped), recognised strictly by their
// form and by their process being gone.
#pragma once

#include <optional>
#include <string>

namespace zond::platform {

// A new name for a temporary file in `folder` (empty, or ending in a separator):
// ".~zondPID-N.tmp" (on Windows "~zondPID-N.tmp"), N counting up in this process.
std::string NewTemporaryPath(const std::string& folder);
// The process id in a file name (no folder) of exactly that form; nothing for any other name.
std::optional<unsigned long> TemporaryFileOwner(const std::string& file_name);

// Held across making, renaming or removing a temporary file together with its registration,
// so that RemoveAllTemporaryFiles sees each file wholly before or wholly after the step.
// Steps of many threads run at once.
class TemporaryFileStep {
 public:
  TemporaryFileStep();
  ~TemporaryFileStep();
  TemporaryFileStep(const TemporaryFileStep&) = delete;
  TemporaryFileStep& operator=(const TemporaryFileStep&) = delete;
};

// REQUIRES: inside a TemporaryFileStep that makes (Register) or ends (Unregister) the file.
void RegisterTemporaryFile(const std::string& path);
void UnregisterTemporaryFile(const std::string& path);

// Waits for the steps in progress, removes every registered file and lets no step begin
// again: for the end of the process after an interrupt. Returns how many it removed.
size_t RemoveAllTemporaryFiles();

// Removes the files in `folder` (empty, or ending in a separator) whose names have the
// temporary form and whose process no longer runs; each folder once per process.
void RemoveStaleTemporaryFiles(const std::string& folder);
// True the first time it is asked for a folder of this key (its path as the run names it):
// its stale temporary files are to be swept now.
bool FirstSweepOf(const std::string& folder_key);
// Whether `file_name` (no folder) is a temporary file that a process which no longer runs left.
bool IsStaleTemporaryFile(const std::string& file_name);

// The system's part, in temporary_files_posix.cpp and temporary_files_win32.cpp.
// How every temporary file's name starts: ".~zond" (hidden) on POSIX, "~zond" on Windows.
extern const char kTemporaryNamePrefix[];
// Whether a process of that id runs now (a process we may not look at counts as running).
bool ProcessIsRunning(unsigned long pid);
unsigned long CurrentProcessId();

}  // namespace zond::platform
