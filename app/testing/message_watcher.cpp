/*
 * Routes a thread hook, whose callback carries no user data, to one watcher through a global
 * pointer, so only one may live at a time.
 */
#include "app/testing/message_watcher.h"

namespace zond::testing {

namespace {
MessageWatcher* g_watcher = nullptr;
}  // namespace

MessageWatcher::MessageWatcher(std::function<void(const MSG& msg)> watch)
    : watch_(std::move(watch)), hook_(WH_GETMESSAGE, &MessageWatcher::HookProc) {
  g_watcher = this;
}

MessageWatcher::~MessageWatcher() { g_watcher = nullptr; }

LRESULT CALLBACK MessageWatcher::HookProc(int code, WPARAM wparam, LPARAM lparam) {
  // PM_REMOVE skips messages merely peeked at, which would be seen twice.
  if (code == HC_ACTION && wparam == PM_REMOVE && g_watcher != nullptr) {
    g_watcher->watch_(*reinterpret_cast<const MSG*>(lparam));
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace zond::testing
