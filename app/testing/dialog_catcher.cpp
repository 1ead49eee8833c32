/*
 * Answers dialogs by itself while a catcher exists, through a hook that sees each one as it is
 * activated. The hook procedure gets no object pointer, so it finds the catcher through a global;
 * only one may exist at a time, since a second would take the first one's place. A dialog goes to
 * the handler first, and if that does not take it, its contents are recorded and OK is pressed.
 */
#include "app/testing/dialog_catcher.h"

#include <cstring>

namespace zond::testing {

namespace {

DialogCatcher* g_catcher = nullptr;

bool IsDialog(HWND hwnd) {
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof name);
  return std::strcmp(name, "#32770") == 0;
}

struct StaticSearch {
  bool want_icon;
  HWND found = nullptr;
};

BOOL CALLBACK FindStatic(HWND child, LPARAM p) {
  auto* search = reinterpret_cast<StaticSearch*>(p);
  char name[64] = {};
  GetClassNameA(child, name, sizeof name);
  if (_stricmp(name, "Static") != 0) return TRUE;
  const bool is_icon = (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
  if (is_icon != search->want_icon) return TRUE;
  // A static without text is passed over, so that it is not taken for the message.
  if (!is_icon && GetWindowTextLengthA(child) == 0) return TRUE;
  search->found = child;
  return FALSE;
}

HWND FindBoxStatic(HWND box, bool want_icon) {
  StaticSearch search{want_icon};
  EnumChildWindows(box, &FindStatic, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

BOOL CALLBACK CountButton(HWND child, LPARAM p) {
  char name[64] = {};
  GetClassNameA(child, name, sizeof name);
  // The button's own style bit is read because IsWindowVisible would also say no while the box
  // itself is still hidden.
  if (_stricmp(name, "Button") == 0 && (GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE) != 0) ++*reinterpret_cast<int*>(p);
  return TRUE;
}

int ButtonCount(HWND box) {
  int count = 0;
  EnumChildWindows(box, &CountButton, reinterpret_cast<LPARAM>(&count));
  return count;
}

}  // namespace

std::string MessageBoxText(HWND box) {
  HWND text = FindBoxStatic(box, false);
  return text != nullptr ? WindowText(text) : std::string();
}

UINT MessageBoxIcon(HWND box) {
  HWND icon_control = FindBoxStatic(box, true);
  if (icon_control == nullptr) return 0;
  const auto shown = reinterpret_cast<HICON>(SendMessageA(icon_control, STM_GETICON, 0, 0));
  const struct {
    LPCSTR id;
    UINT flag;
  } kIcons[] = {{IDI_HAND, MB_ICONERROR}, {IDI_ASTERISK, MB_ICONINFORMATION},
                {IDI_EXCLAMATION, MB_ICONWARNING}, {IDI_QUESTION, MB_ICONQUESTION}};
  for (const auto& icon : kIcons) {
    // This relies on the system's icons being shared: loading one again gives the same handle.
    if (shown != nullptr && shown == LoadIconA(nullptr, icon.id)) return icon.flag;
  }
  return 0;
}

DialogCatcher::DialogCatcher(Handler handler)
    : handler_(std::move(handler)), hook_(WH_CBT, &DialogCatcher::HookProc) {
  g_catcher = this;
}

DialogCatcher::~DialogCatcher() { g_catcher = nullptr; }

LRESULT CALLBACK DialogCatcher::HookProc(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_ACTIVATE && g_catcher != nullptr && IsDialog(reinterpret_cast<HWND>(wparam))) {
    g_catcher->Caught(reinterpret_cast<HWND>(wparam));
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

void DialogCatcher::Caught(HWND dialog) {
  // A dialog is activated again after a box of its own closes; take each one once.
  if (GetPropA(dialog, "zond.testing.caught") != nullptr) return;
  // Marked before the handler runs, so an activation during the handler does not enter it again.
  SetPropA(dialog, "zond.testing.caught", reinterpret_cast<HANDLE>(1));
  if (handler_ && handler_(dialog)) return;
  CaughtBox box{MessageBoxText(dialog), WindowText(dialog), MessageBoxIcon(dialog),
                GetWindow(dialog, GW_OWNER), ButtonCount(dialog)};
  boxes_.push_back(box);
  if (on_box) on_box(box);
  // Posted, not sent: the activation is still under way inside the hook, and the dialog takes the
  // message in its own loop afterwards.
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
}

}  // namespace zond::testing
