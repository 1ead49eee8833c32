// Test helper: sees every message that the current thread takes from its queue while it lives
// (a WH_GETMESSAGE hook), so a test can look at the application's state in the middle of long
// work or of a modal showing.
#pragma once

#include <windows.h>

#include <functional>

#include "app/testing/dialog_catcher.h"

namespace zond::testing {

class MessageWatcher {
 public:
  explicit MessageWatcher(std::function<void(const MSG& msg)> watch);
  ~MessageWatcher();
  MessageWatcher(const MessageWatcher&) = delete;
  MessageWatcher& operator=(const MessageWatcher&) = delete;

 private:
  static LRESULT CALLBACK HookProc(int code, WPARAM wparam, LPARAM lparam);
  std::function<void(const MSG& msg)> watch_;
  ThreadHook hook_;
};

}  // namespace zond::testing
