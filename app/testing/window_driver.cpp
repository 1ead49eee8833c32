/*
 * Finds windows of another process by polling and steers them with messages. WM_SETTEXT is carried
 * across processes by Windows, but list view and status bar messages hold raw pointers, so
 * RemoteReader gives them a block allocated in the target. Both of its readers overwrite that same
 * block and copy the answer back before returning.
 */
#include "app/testing/window_driver.h"

#include <commctrl.h>

#include <cstring>

#include "app/testing/window_facts.h"
#include "platform/wide_text.h"

namespace zond::testing {

namespace {

constexpr int kFileNameCombo = 0x47C;  // cmb13 of the Explorer-style dialog
constexpr int kFileNameEdit = 0x480;   // edt1 of the older one
constexpr size_t kTextSize = 1024;

struct WindowSearch {
  DWORD pid;
  const char* class_name;
  const std::string* caption;
  bool hidden_too;
  HWND found = nullptr;
};

// EnumWindows callback: FALSE ends the enumeration at the first window that matches process,
// visibility, class and caption.
BOOL CALLBACK MatchWindow(HWND hwnd, LPARAM p) {
  auto* search = reinterpret_cast<WindowSearch*>(p);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof name);
  if (pid == search->pid && (search->hidden_too || IsWindowVisible(hwnd)) && std::strcmp(name, search->class_name) == 0 &&
      *search->caption == WindowText(hwnd)) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

void ChooseFileInOpenDialog(HWND dialog, const std::string& path) {
  HWND box = GetDlgItem(dialog, kFileNameCombo);
  if (box == nullptr) box = GetDlgItem(dialog, kFileNameEdit);
  SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(platform::Utf8ToWide(path).c_str()));
  // Posted rather than sent, so the caller does not wait for what the press sets off.
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

HWND WaitForProcessWindow(HANDLE process, const char* class_name, const std::string& caption,
                          DWORD limit_ms, bool hidden_too) {
  WindowSearch search{GetProcessId(process), class_name, &caption, hidden_too};
  // Looks first and checks the limit afterwards: 0 gives one look, 100 gives looks at 0, 50 and
  // 100 ms. The wait on the process serves as the pause and ends at once when the process exits.
  for (DWORD waited = 0;; waited += 50) {
    EnumWindows(&MatchWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) return search.found;
    if (waited >= limit_ms || WaitForSingleObject(process, 50) == WAIT_OBJECT_0) return nullptr;
  }
}

HWND WaitForFocus(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  for (int tries = 0; tries < 200; ++tries) {
    if (GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && info.hwndFocus != nullptr) {
      return info.hwndFocus;
    }
    Sleep(25);
  }
  return nullptr;
}

bool ChooseMenuItem(HANDLE process, HWND window, char menu_key, char item_key) {
  PostMessageA(window, WM_SYSCOMMAND, SC_KEYMENU, menu_key);
  // #32768 is the class of popup menus. The item key is posted only once the menu is up, so that
  // the menu's own loop takes it.
  if (WaitForProcessWindow(process, "#32768", "", 10000) == nullptr) return false;
  PostMessageA(window, WM_CHAR, item_key, 1);
  return true;
}

RemoteReader::RemoteReader(HANDLE process) : process_(process) {
  remote_ = static_cast<char*>(VirtualAllocEx(process_, nullptr, sizeof(LVITEMW) + kTextSize * sizeof(wchar_t),
                                              MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
}

RemoteReader::~RemoteReader() {
  if (remote_ != nullptr) VirtualFreeEx(process_, remote_, 0, MEM_RELEASE);
}

std::string RemoteReader::ListViewText(HWND list, int row, int column) {
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = reinterpret_cast<wchar_t*>(remote_ + sizeof(LVITEMW));
  item.cchTextMax = kTextSize;
  WriteProcessMemory(process_, remote_, &item, sizeof item, nullptr);
  SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(remote_));
  wchar_t text[kTextSize] = {};
  // Reads one character less than the buffer holds, so the zeroed last one ends the text; a failed
  // read gives an empty string.
  ReadProcessMemory(process_, remote_ + sizeof(LVITEMW), text, (kTextSize - 1) * sizeof(wchar_t), nullptr);
  return platform::WideToUtf8(text);
}

std::string RemoteReader::StatusText(HWND bar, int panel) {
  // Ends the block's text at its start, so that an unanswered message does not return the previous
  // call's text.
  const wchar_t nothing = 0;
  WriteProcessMemory(process_, remote_, &nothing, sizeof nothing, nullptr);
  SendMessageW(bar, SB_GETTEXTW, panel, reinterpret_cast<LPARAM>(remote_));
  wchar_t text[kTextSize] = {};
  ReadProcessMemory(process_, remote_, text, (kTextSize - 1) * sizeof(wchar_t), nullptr);
  std::string result = platform::WideToUtf8(text);
  if (!result.empty() && result.front() == '\t') result.erase(0, 1);  // the centring mark
  return result;
}

}  // namespace zond::testing
