// Benchmark driver, not a test: starts HalvornZondUnpacker.exe (beside this program, or the
// one named), chooses File > Open as the keyboard does, picks the archive in the real dialog
// and prints the seconds from pressing Open to the success box, then closes the program.
//   gui_unpack_timer ARCHIVE [EXE]
// Exit status 1 when the program does not start, no box comes within 15 minutes, or the box
// is not the success box.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "app/testing/child_process.h"
#include "app/testing/dialog_catcher.h"
#include "app/testing/window_driver.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

using zond::testing::WaitForProcessWindow;

int Fail(const char* what) {
  std::fprintf(stderr, "gui_unpack_timer: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = zond::platform::CommandLineArguments(argc, argv);
  if (args.size() < 2) return Fail("usage: gui_unpack_timer ARCHIVE [EXE]");
  const std::string archive = zond::platform::AbsolutePath(args[1]);
  const std::string exe =
      args.size() > 2 ? args[2] : zond::platform::ExecutableFolder() + "HalvornZondUnpacker.exe";
  const zond::testing::ChildProcess program(zond::testing::Quoted(exe));
  if (!program.ok()) return Fail("cannot start the program");
  const HANDLE process = program.process();
  const HWND main = WaitForProcessWindow(process, "TpMain", "Halvorn ZOND Unpacker", 60000);
  if (main == nullptr) return Fail("no main window");
  if (!zond::testing::ChooseMenuItem(process, main, 'f', 'o')) return Fail("no File menu");
  const HWND dialog = WaitForProcessWindow(process, "#32770", "Open ZOND archive", 30000);
  if (dialog == nullptr) return Fail("no open dialog");
  const auto start = std::chrono::steady_clock::now();
  zond::testing::ChooseFileInOpenDialog(dialog, archive);
  const HWND box = WaitForProcessWindow(process, "#32770", "Information", 15 * 60 * 1000);
  const auto end = std::chrono::steady_clock::now();
  if (box == nullptr) return Fail("no success box");
  const bool success = zond::testing::MessageBoxText(box) == "ZOND Archive Successfully Unpacked.";
  std::printf("%.3f\n", std::chrono::duration<double>(end - start).count());
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  PostMessageA(main, WM_CLOSE, 0, 0);
  program.ExitCode(30000);  // a program still running then is ended when `program` goes
  return success ? 0 : Fail("the box is not the success box");
}
