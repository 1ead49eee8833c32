// For the window tests and the benchmark driver: the one way they start a program. The command
// line is UTF-8 (the program's path first, quoted) and reaches the system through the wide
// CreateProcessW, so paths that the code page cannot hold start too. The process is ended
// (exit code 99) if it still runs, and its handles released, when the object goes.
#pragma once

#include <windows.h>

#include <string>

namespace zond::testing {

// How a program is started: its working folder (empty: this process's); `inherit_handles`
// hands it this process's inheritable handles; `suspended` holds it until Resume(); `in`,
// `out`, `err` (inheritable: InheritableHandle) are its standard handles, those left out this
// process's own.
struct StartOptions {
  std::string folder;
  bool inherit_handles = false;
  bool suspended = false;
  HANDLE in = nullptr;
  HANDLE out = nullptr;
  HANDLE err = nullptr;
};

class ChildProcess {
 public:
  explicit ChildProcess(const std::string& command_line, const StartOptions& options);
  explicit ChildProcess(const std::string& command_line, const std::string& folder = {},
                        bool inherit_handles = false)
      : ChildProcess(command_line, StartOptions{.folder = folder, .inherit_handles = inherit_handles}) {}
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // False when the program could not be started (error() says why).
  bool ok() const { return info_.hProcess != nullptr; }
  DWORD error() const { return error_; }
  HANDLE process() const { return info_.hProcess; }
  void Resume() const { ResumeThread(info_.hThread); }
  // Waits for the program to end on its own: its exit code, or -1 when it did not end within
  // `limit_ms`.
  long ExitCode(DWORD limit_ms = INFINITE) const;

 private:
  PROCESS_INFORMATION info_{};
  DWORD error_ = 0;
};

// A file, a device (NUL) or the console's CONOUT$ or CONIN$, opened for a child's standard
// handle (for writing, or reading when `for_reading`); closed when the object goes.
class InheritableHandle {
 public:
  explicit InheritableHandle(const std::string& path, bool for_reading = false);
  ~InheritableHandle();
  InheritableHandle(const InheritableHandle&) = delete;
  InheritableHandle& operator=(const InheritableHandle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// The path quoted for a command line ("C:\a b\x.exe").
std::string Quoted(const std::string& path);

}  // namespace zond::testing
