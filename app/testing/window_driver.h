// Test helper: drives windows as a user would, also those of another process: types a path
// into the open dialog and presses its Open button, takes menu items as the keyboard does,
// waits for a window of a process or for the keyboard focus in it, and reads list view rows
// and status bar panels of another process through memory allocated in it (such messages
// carry pointers, which are valid only in the target).
#pragma once

#include <windows.h>

#include <string>

namespace zond::testing {

// Puts the path into the dialog's file name box and presses Open, once.
void ChooseFileInOpenDialog(HWND dialog, const std::string& path);

// The first visible top-level window of the process with this class and caption, waited for
// while the process runs (nullptr when it ends or `limit_ms` pass without one; 0: look once);
// with `hidden_too` also one not shown yet.
HWND WaitForProcessWindow(HANDLE process, const char* class_name, const std::string& caption,
                          DWORD limit_ms = 30000, bool hidden_too = false);

// The window with the keyboard focus in the thread of `window`, waited for up to 5 s
// (nullptr when none gets it).
HWND WaitForFocus(HWND window);

// Takes a menu item as the keyboard does: Alt+`menu_key` opens the menu of `window` (of
// `process`), then `item_key` takes the item. False when the menu does not open in 10 s.
bool ChooseMenuItem(HANDLE process, HWND window, char menu_key, char item_key);

class RemoteReader {
 public:
  explicit RemoteReader(HANDLE process);
  ~RemoteReader();
  RemoteReader(const RemoteReader&) = delete;
  RemoteReader& operator=(const RemoteReader&) = delete;

  std::string ListViewText(HWND list, int row, int column);
  std::string StatusText(HWND bar, int panel);

 private:
  HANDLE process_;
  char* remote_ = nullptr;  // an LVITEMA followed by a text buffer, in the target
};

}  // namespace zond::testing
