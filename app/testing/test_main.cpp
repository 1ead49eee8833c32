// The main of the window tests. Under Wine it first runs itself again inside a Wine virtual
// desktop of its own: without a window manager on the X display, every showing and hiding of
// a framed window waits two seconds for one; inside a virtual desktop it does not. The inner
// run hands its result back through a file (the desktop program does not pass it on).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/testing/child_process.h"
#include "platform/wide_text.h"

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
  const zond::testing::ChildProcess desktop(
      "explorer.exe /desktop=zond-tests-" + std::to_string(GetCurrentProcessId()) + ",1024x768 " +
          zond::platform::WideToUtf8(GetCommandLineW()),
      {}, true);
  if (!desktop.ok()) {
    std::fprintf(stderr, "cannot start the virtual desktop (error %lu)\n", desktop.error());
    return 1;
  }
  desktop.ExitCode();  // waits for its end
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
