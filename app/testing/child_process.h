// For the window tests and the benchmark driver: the one way they start a program. The command
// line is UTF-8 (the program's path first, quoted) and reaches the system through the wide
// CreateProcessW, so paths that the code page cannot hold start too. The process is ended
// (exit code 99) if it still runs, and its handles released, when the object goes.
#pragma once

#include <windows.h>

#include <string>

namespace zond::testing {

class ChildProcess {
 public:
  // `folder` (empty: this process's) is the program's working folder; `inherit_handles` hands
  // it this process's inheritable handles and console.
  explicit ChildProcess(const std::string& command_line, const std::string& folder = {},
                        bool inherit_handles = false);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // False when the program could not be started (error() says why).
  bool ok() const { return info_.hProcess != nullptr; }
  DWORD error() const { return error_; }
  HANDLE process() const { return info_.hProcess; }
  // Waits for the program to end on its own: its exit code, or -1 when it did not end within
  // `limit_ms`.
  long ExitCode(DWORD limit_ms = INFINITE) const;

 private:
  PROCESS_INFORMATION info_{};
  DWORD error_ = 0;
};

// The path quoted for a command line ("C:\a b\x.exe").
std::string Quoted(const std::string& path);

}  // namespace zond::testing
