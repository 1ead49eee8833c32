/*
 * Starts a child from a UTF-8 command line and opens the handles that can serve as its standard
 * input and output. A failed start leaves the process information zeroed, which is what ok()
 * reads, so the destructor then has nothing to end or close. An InheritableHandle must stay open
 * until the child that uses it has been started.
 */
#include "app/testing/child_process.h"

#include <vector>

#include "platform/wide_text.h"

namespace zond::testing {

ChildProcess::ChildProcess(const std::string& command_line, const StartOptions& options) {
  const std::wstring wide = platform::Utf8ToWide(command_line);
  std::vector<wchar_t> line(wide.begin(), wide.end());  // CreateProcessW may write to it
  line.push_back(L'\0');
  const std::wstring wide_folder = platform::Utf8ToWide(options.folder);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // STARTF_USESTDHANDLES applies to all three fields, so one given handle means the other two must
  // be filled as well. Inheritance is then switched on too, whatever inherit_handles says.
  const bool handles = options.in != nullptr || options.out != nullptr || options.err != nullptr;
  if (handles) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = options.in != nullptr ? options.in : GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = options.out != nullptr ? options.out : GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = options.err != nullptr ? options.err : GetStdHandle(STD_ERROR_HANDLE);
  }
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, options.inherit_handles || handles,
                      options.suspended ? CREATE_SUSPENDED : 0, nullptr,
                      options.folder.empty() ? nullptr : wide_folder.c_str(), &startup, &info_)) {
    error_ = GetLastError();
    info_ = {};
  }
}

ChildProcess::~ChildProcess() {
  if (!ok()) return;
  // A limit of 0 only asks whether the child still runs.
  if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info_.hProcess, 99);
  CloseHandle(info_.hThread);
  CloseHandle(info_.hProcess);
}

long ChildProcess::ExitCode(DWORD limit_ms) const {
  if (WaitForSingleObject(info_.hProcess, limit_ms) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(info_.hProcess, &code);
  return static_cast<long>(code);
}

InheritableHandle::InheritableHandle(const std::string& path, bool for_reading) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const DWORD access = for_reading ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  // NUL and the console names ending in '$' exist already and are opened; any other path for
  // writing is created or emptied.
  const DWORD disposition = for_reading || path == "NUL" || path.back() == '$' ? OPEN_EXISTING : CREATE_ALWAYS;
  handle_ = CreateFileW(platform::Utf8ToWide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

InheritableHandle::~InheritableHandle() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace zond::testing
