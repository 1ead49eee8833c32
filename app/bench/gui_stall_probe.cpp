// Benchmark driver, not a test: how long the window keeps a message waiting while it loads a
// large name base. Starts HalvornZondUnpacker.exe in FOLDER (its name base at
// Projects\FileNames.list), asks its status bar for panel 0 again and again from the moment its
// main window exists (each question waits for the window's thread), through the start-up
// load, then adds one line to the file and chooses Tools > Reload Base, through the reload; a
// load ends when panel 0 shows its count.
//   gui_stall_probe FOLDER
// Prints per load its length, the number of answers and the three longest waits with when
// they began. Exit status 1 when the program does not start or shows a box (Out of memory).
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/testing/child_process.h"
#include "app/testing/dialog_catcher.h"
#include "app/testing/window_driver.h"
#include "platform/files.h"
#include "platform/fs_path.h"
#include "platform/text.h"

namespace {

using Clock = std::chrono::steady_clock;
using zond::testing::WaitForProcessWindow;

int Fail(const std::string& what) {
  std::fprintf(stderr, "gui_stall_probe: %s\n", what.c_str());
  return 1;
}

HWND StatusBarOf(HWND main) {
  for (int tries = 0; tries < 10000; ++tries) {
    if (const HWND bar = FindWindowExA(main, nullptr, STATUSCLASSNAMEA, nullptr)) return bar;
    Sleep(1);
  }
  return nullptr;
}

struct Wait {
  double began_s;
  double waited_ms;
};

struct Load {
  std::vector<Wait> waits;
  double length_s = 0;
  std::string box;  // the text of a box that came instead of the count
};

Load ProbeUntil(HANDLE process, HWND bar, const std::string& done) {
  zond::testing::RemoteReader reader(process);
  Load load;
  const auto start = Clock::now();
  for (size_t asked = 0;; ++asked) {
    const auto before = Clock::now();
    const std::string text = reader.StatusText(bar, 0);
    const auto after = Clock::now();
    load.waits.push_back({std::chrono::duration<double>(before - start).count(),
                          std::chrono::duration<double, std::milli>(after - before).count()});
    if (text == done) break;
    if (asked % 64 == 0) {
      if (const HWND box = WaitForProcessWindow(process, "#32770", "Halvorn ZOND Unpacker", 0)) {
        load.box = zond::testing::MessageBoxText(box);
        break;
      }
    }
  }
  load.length_s = std::chrono::duration<double>(Clock::now() - start).count();
  return load;
}

void Report(const char* what, Load load) {
  std::sort(load.waits.begin(), load.waits.end(),
            [](const Wait& a, const Wait& b) { return a.waited_ms > b.waited_ms; });
  std::printf("%s: %.2f s, %zu answers, longest waits:", what, load.length_s, load.waits.size());
  for (size_t i = 0; i < load.waits.size() && i < 3; ++i) {
    std::printf(" %.1f ms (at %.2f s)", load.waits[i].waited_ms, load.waits[i].began_s);
  }
  std::printf("\n");
}

size_t LinesOf(const std::string& path) {
  const std::string bytes = zond::platform::ReadWholeFile(path);
  return static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = zond::platform::CommandLineArguments(argc, argv);
  if (args.size() < 2) return Fail("usage: gui_stall_probe FOLDER");
  const std::string folder = zond::platform::AbsolutePath(args[1]);
  const std::string names = folder + "\\Projects\\FileNames.list";
  const size_t lines = LinesOf(names);
  const zond::testing::ChildProcess program(zond::testing::Quoted(folder + "\\HalvornZondUnpacker.exe"), folder);
  if (!program.ok()) return Fail("cannot start the program");
  const HANDLE process = program.process();
  // As soon as it exists: the start-up load runs while it is still hidden.
  const HWND main = WaitForProcessWindow(process, "TpMain", "Halvorn ZOND Unpacker", 60000, true);
  const HWND bar = main == nullptr ? nullptr : StatusBarOf(main);
  if (bar == nullptr) return Fail("no main window");

  Load load = ProbeUntil(process, bar, "Base Records: " + std::to_string(lines));
  if (!load.box.empty()) return Fail("the start-up load ended in a box: " + load.box);
  Report("start-up load", load);
  if (WaitForProcessWindow(process, "TpMain", "Halvorn ZOND Unpacker") == nullptr) {
    return Fail("the main window does not show");
  }
  {
    std::ofstream more(zond::platform::FsPath(names), std::ios::binary | std::ios::app);
    more << "one/more/line.txt\r\n";
  }
  PostMessageA(main, WM_SYSCOMMAND, SC_KEYMENU, 't');
  if (WaitForProcessWindow(process, "#32768", "", 10000) == nullptr) return Fail("no Tools menu");
  PostMessageA(main, WM_CHAR, 'r', 1);
  load = ProbeUntil(process, bar, "Base Records: " + std::to_string(lines + 1));
  if (!load.box.empty()) return Fail("the reload ended in a box: " + load.box);
  Report("reload", load);
  PostMessageA(main, WM_CLOSE, 0, 0);
  program.ExitCode(60000);
  return 0;
}
