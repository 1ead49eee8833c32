// The README's screenshots' driver, not a test (scripts/screenshots runs it in a Wine virtual
// desktop): starts HalvornZondUnpacker.exe beside it and drives it from outside as a user
// does, through the test driver's window search and open dialog. At each picture it writes the
// window's frame ("WxH+X+Y" on the screen) to FOLDER\NAME.frame and waits, at most 60 s, for
// FOLDER\NAME.done, which the script makes once it has taken the picture:
//   screenshot_driver ARCHIVE HASH_TEXT FOLDER
//   main-window  HASH_TEXT typed into the hash tester, ARCHIVE unpacked through File > Open
//   about        Help > About over it
// Then closes both. Exit status 1, with the reason in FOLDER\driver.failed, when a window does
// not come, the run does not succeed or no picture is taken.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/testing/child_process.h"
#include "app/testing/dialog_catcher.h"
#include "app/testing/window_driver.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/wide_text.h"

namespace {

using zond::testing::WaitForProcessWindow;

std::string folder;  // where the frames, the answers and the failure go

bool WriteText(const std::string& name, const std::string& text) {
  FILE* f = _wfopen(zond::platform::Utf8ToWide(folder + "\\" + name).c_str(), L"w");
  if (f == nullptr) return false;
  const bool written = std::fputs(text.c_str(), f) >= 0;
  return std::fclose(f) == 0 && written;
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "screenshot_driver: %s\n", what.c_str());
  WriteText("driver.failed", what + "\n");
  return 1;
}

// Lets the window finish painting, writes its frame and waits for the picture to be taken.
bool Picture(HWND window, const std::string& name) {
  Sleep(1000);
  RECT r{};
  GetWindowRect(window, &r);
  const std::string frame = std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) +
                            "+" + std::to_string(r.left) + "+" + std::to_string(r.top) + "\n";
  if (!WriteText(name + ".frame", frame)) return false;
  const std::wstring done = zond::platform::Utf8ToWide(folder + "\\" + name + ".done");
  for (int waited = 0; waited < 60000; waited += 100) {
    if (GetFileAttributesW(done.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    Sleep(100);
  }
  return false;
}

int Drive(HANDLE process, const std::string& archive, const std::string& hash_text) {
  const HWND main = WaitForProcessWindow(process, "TpMain", "Halvorn ZOND Unpacker", 60000);
  if (main == nullptr) return Fail("no main window");
  SetCursorPos(2, 2);  // the pointer away from every window: no hover effects in the pictures
  Sleep(1000);
  const HWND tester = zond::testing::WaitForFocus(main);
  if (tester == nullptr) return Fail("nothing has the keyboard focus in the main window");
  for (const char c : hash_text) PostMessageA(tester, WM_CHAR, static_cast<unsigned char>(c), 1);
  if (!zond::testing::ChooseMenuItem(process, main, 'f', 'o')) return Fail("no File menu");
  const HWND dialog = WaitForProcessWindow(process, "#32770", "Open ZOND archive", 30000);
  if (dialog == nullptr) return Fail("no open dialog");
  zond::testing::ChooseFileInOpenDialog(dialog, archive);
  const HWND box = WaitForProcessWindow(process, "#32770", "Information", 60000);
  if (box == nullptr) return Fail("no box at the end of the run");
  if (zond::testing::MessageBoxText(box) != "ZOND Archive Successfully Unpacked.") {
    return Fail("the run's box says: " + zond::testing::MessageBoxText(box));
  }
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  if (!Picture(main, "main-window")) return Fail("no picture of the main window taken");
  if (!zond::testing::ChooseMenuItem(process, main, 'h', 'a')) return Fail("no Help menu");
  const HWND about = WaitForProcessWindow(process, "TpAbout", "About", 30000);
  if (about == nullptr) return Fail("no About box");
  if (!Picture(about, "about")) return Fail("no picture of the About box taken");
  PostMessageA(about, WM_CLOSE, 0, 0);
  PostMessageA(main, WM_CLOSE, 0, 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = zond::platform::CommandLineArguments(argc, argv);
  if (args.size() != 4) {
    std::fprintf(stderr, "usage: screenshot_driver ARCHIVE HASH_TEXT FOLDER\n");
    return 2;
  }
  folder = zond::platform::AbsolutePath(args[3]);
  const std::string exe = zond::platform::ExecutableFolder() + "HalvornZondUnpacker.exe";
  const zond::testing::ChildProcess program(zond::testing::Quoted(exe));
  if (!program.ok()) return Fail("cannot start " + exe);
  const int status = Drive(program.process(), zond::platform::AbsolutePath(args[1]), args[2]);
  // On success it closes by itself; a program still running then is ended when `program` goes.
  if (status == 0) program.ExitCode(30000);
  return status;
}
