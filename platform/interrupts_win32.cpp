// Interrupts on Windows: the process ends on Ctrl-C, Ctrl-Break or the closing of the console
// (the handler runs on a thread of its own, so it may lock and remove files). Temporary files
// are opened with FILE_SHARE_DELETE, so their removal takes effect once the ending process has
// closed them.
#include "platform/interrupts.h"

#include <windows.h>

#include <functional>
#include <string>
#include <utility>

#include "platform/temporary_files.h"

namespace zond::platform {
namespace {

std::function<std::string(const std::string&)>& Line() {
  static auto* line = new std::function<std::string(const std::string&)>;
  return *line;
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  int number = 0;
  const char* name = nullptr;
  switch (event) {
    case CTRL_C_EVENT: number = 2, name = "SIGINT"; break;
    case CTRL_BREAK_EVENT: number = 2, name = "SIGINT"; break;
    case CTRL_CLOSE_EVENT: number = 1, name = "SIGHUP"; break;
    default: return FALSE;
  }
  RemoveAllTemporaryFiles();
  const std::string text = Line() ? Line()(name) : std::string();
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  ExitProcess(128 + number);
}

}  // namespace

void EndOnInterrupt(std::function<std::string(const std::string& signal_name)> line) {
  Line() = std::move(line);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void StopEndingOnInterrupt() { SetConsoleCtrlHandler(OnConsoleEvent, FALSE); }

}  // namespace zond::platform
