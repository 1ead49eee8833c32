// The system's part of the temporary files on Windows: names without a leading dot (it hides
// nothing there), and processes asked through OpenProcess.
#include "platform/temporary_files.h"

#include <windows.h>

namespace zond::platform {

const char kTemporaryNamePrefix[] = "~zond";

bool ProcessIsRunning(unsigned long pid) {
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

unsigned long CurrentProcessId() { return GetCurrentProcessId(); }

}  // namespace zond::platform
