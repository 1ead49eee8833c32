/*
 * Reads window properties into plain values; window text beyond 4095 UTF-16 units is cut off.
 */
#include "app/testing/window_facts.h"

#include "platform/wide_text.h"

namespace zond::testing {

std::string WindowText(HWND hwnd) {
  wchar_t text[4096] = {};
  GetWindowTextW(hwnd, text, 4096);
  return platform::WideToUtf8(text);
}

std::string ClassOf(HWND hwnd) {
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof name);
  return name;
}

// A window with no font set answers null, and the result then stays all zero.
LOGFONTA FontOf(HWND hwnd) {
  LOGFONTA font{};
  GetObjectA(reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font;
}

}  // namespace zond::testing
