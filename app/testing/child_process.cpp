#include "app/testing/child_process.h"

#include <vector>

#include "platform/wide_text.h"

namespace zond::testing {

ChildProcess::ChildProcess(const std::string& command_line, const std::string& folder,
                           bool inherit_handles) {
  const std::wstring wide = platform::Utf8ToWide(command_line);
  std::vector<wchar_t> line(wide.begin(), wide.end());  // CreateProcessW may write to it
  line.push_back(L'\0');
  const std::wstring wide_folder = platform::Utf8ToWide(folder);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, inherit_handles, 0, nullptr,
                      folder.empty() ? nullptr : wide_folder.c_str(), &startup, &info_)) {
    error_ = GetLastError();
    info_ = {};
  }
}

ChildProcess::~ChildProcess() {
  if (!ok()) return;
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

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace zond::testing
