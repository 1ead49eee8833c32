// Test helper: a new console made for the test, whose screen is read back as text and into
// whose input keys are typed, as by a user at that console. Children started while it is
// there write to it (or to its CONOUT$ given as a handle: InheritableHandle). Leave() detaches
// this process and keeps the screen and input at hand, so that a child started suspended and
// resumed after it is alone on the console, as zond.exe double-clicked is on the one made for
// it. This process's standard handles come back as they were when the object goes.
#pragma once

#include <windows.h>

#include <string>

namespace zond::testing {

class ConsoleScreen {
 public:
  ConsoleScreen();
  ~ConsoleScreen();
  ConsoleScreen(const ConsoleScreen&) = delete;
  ConsoleScreen& operator=(const ConsoleScreen&) = delete;

  bool ok() const { return screen_ != INVALID_HANDLE_VALUE && input_ != INVALID_HANDLE_VALUE; }
  // This process no longer counts as attached; the screen and the input stay readable.
  void Leave();
  // The screen's lines in UTF-8, each without its trailing blanks and ended by '\n', without
  // the empty lines at the end.
  std::string Text() const;
  // Whether Text() holds `part` within `limit_ms`.
  bool WaitForText(const std::string& part, DWORD limit_ms = 30000) const;
  // Types each character as a key pressed and let go.
  void Type(const std::wstring& keys) const;

 private:
  HANDLE saved_[3];
  HANDLE screen_ = INVALID_HANDLE_VALUE;
  HANDLE input_ = INVALID_HANDLE_VALUE;
};

}  // namespace zond::testing
