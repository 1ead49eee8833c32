// The system's part of the temporary files on POSIX systems: hidden names, as editors hide
// theirs, and processes asked with kill(pid, 0).
#include "platform/temporary_files.h"

#include <cerrno>
#include <cstdint>

#include <signal.h>
#include <unistd.h>

namespace zond::platform {

const char kTemporaryNamePrefix[] = ".~zond";

bool ProcessIsRunning(unsigned long pid) {
  if (pid == 0 || pid > static_cast<unsigned long>(INT32_MAX)) return false;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

unsigned long CurrentProcessId() { return static_cast<unsigned long>(getpid()); }

}  // namespace zond::platform
