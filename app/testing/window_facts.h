// Test helper: what a test reads off a window: its text, its class name, its font.
#pragma once

#include <windows.h>

#include <string>

namespace zond::testing {

std::string WindowText(HWND hwnd);  // UTF-8
std::string ClassOf(HWND hwnd);
// The description of the font the window draws with (WM_GETFONT).
LOGFONTA FontOf(HWND hwnd);

}  // namespace zond::testing
