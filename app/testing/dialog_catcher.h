// Test helper: catches the dialogs that the current thread shows while the catcher lives,
// through a CBT hook on their activation. A message box is recorded (text, caption, icon,
// owner, buttons) and closed with OK; any dialog goes to the test's handler first.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app/testing/window_facts.h"

namespace zond::testing {

// A windows hook on the current thread, removed with the object.
class ThreadHook {
 public:
  ThreadHook(int type, HOOKPROC proc) : hook_(SetWindowsHookExA(type, proc, nullptr, GetCurrentThreadId())) {}
  ~ThreadHook() { UnhookWindowsHookEx(hook_); }
  ThreadHook(const ThreadHook&) = delete;
  ThreadHook& operator=(const ThreadHook&) = delete;

 private:
  HHOOK hook_;
};

struct CaughtBox {
  std::string text;
  std::string caption;
  UINT icon = 0;  // MB_ICONERROR, MB_ICONINFORMATION, MB_ICONWARNING, MB_ICONQUESTION or 0
  HWND owner = nullptr;
  int buttons = 0;
};

// The text and the icon of a message box window (also one of another process, for the text).
std::string MessageBoxText(HWND box);
UINT MessageBoxIcon(HWND box);

class DialogCatcher {
 public:
  // Returns true when it has taken care of the dialog (it is then not treated as a box).
  using Handler = std::function<bool(HWND dialog)>;
  explicit DialogCatcher(Handler handler = {});
  ~DialogCatcher();
  DialogCatcher(const DialogCatcher&) = delete;
  DialogCatcher& operator=(const DialogCatcher&) = delete;

  const std::vector<CaughtBox>& boxes() const { return boxes_; }
  // Called with each box before it is closed, while it is up.
  std::function<void(const CaughtBox& box)> on_box;

 private:
  static LRESULT CALLBACK HookProc(int code, WPARAM wparam, LPARAM lparam);
  void Caught(HWND dialog);

  Handler handler_;
  ThreadHook hook_;
  std::vector<CaughtBox> boxes_;
};

}  // namespace zond::testing
