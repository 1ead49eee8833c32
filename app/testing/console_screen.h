// Test helper: a console for this process while the object lives (a new one, or the one of a
// child started with a console of its own), whose screen is read back as text and into whose
// input keys are typed, as a user at that console would. This process's standard handles come
// back as they were when the object goes.
#pragma once

#include <windows.h>

#include <string>

namespace zond::testing {

class ConsoleScreen {
 public:
  // A new console: CONOUT$ and CONIN$ are its own (InheritableHandle), children write there.
  ConsoleScreen();
  // The console of the process `pid`, once it has one (nullptr-free: ok() says).
  explicit ConsoleScreen(DWORD pid);
  ~ConsoleScreen();
  ConsoleScreen(const ConsoleScreen&) = delete;
  ConsoleScreen& operator=(const ConsoleScreen&) = delete;

  bool ok() const { return attached_; }
  // The screen's lines in UTF-8, each without its trailing blanks and ended by '\n', without
  // the empty lines at the end.
  std::string Text() const;
  // Whether Text() holds `part` within `limit_ms`.
  bool WaitForText(const std::string& part, DWORD limit_ms = 30000) const;
  // Types each character as a key pressed and let go.
  void Type(const std::wstring& keys) const;

 private:
  bool attached_ = false;
  HANDLE saved_[3];
};

}  // namespace zond::testing
