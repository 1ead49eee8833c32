// The main of the window tests. Under Wine it first runs itself again inside a Wine virtual
// desktop of its own: without a window manager on the X display, every showing and hiding of
// a framed window waits two seconds for one; inside a virtual desktop it does not. The inner
// run hands its result back through a file (the desktop program does not pass it on).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

constexpr char kResultVariable[] = "ZOND_WINDOW_TESTS_RESULT";

bool RunningUnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

int RunAgainInVirtualDesktop() {
  char temp_folder[MAX_PATH] = {}, result_path[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp_folder);
  GetTempFileNameA(temp_folder, "zwt", 0, result_path);
  SetEnvironmentVariableA(kResultVariable, result_path);
  std::string command = "explorer.exe /desktop=zond-tests-" + std::to_string(GetCurrentProcessId()) +
                        ",1024x768 " + GetCommandLineA();
  STARTUPINFOA startup{sizeof startup};
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
    std::fprintf(stderr, "cannot start the virtual desktop (error %lu)\n", GetLastError());
    return 1;
  }
  WaitForSingleObject(info.hProcess, INFINITE);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  int result = 1;  // no result written: the inner run did not finish
  if (FILE* f = std::fopen(result_path, "r")) {
    if (std::fscanf(f, "%d", &result) != 1) result = 1;
    std::fclose(f);
  }
  DeleteFileA(result_path);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  char result_path[MAX_PATH] = {};
  const bool inner = GetEnvironmentVariableA(kResultVariable, result_path, MAX_PATH) > 0;
  if (!inner && RunningUnderWine()) return RunAgainInVirtualDesktop();
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  if (inner) {
    if (FILE* f = std::fopen(result_path, "w")) {
      std::fprintf(f, "%d\n", result);
      std::fclose(f);
    }
  }
  return result;
}
