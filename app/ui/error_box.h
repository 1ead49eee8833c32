// The default error box: how the application reports a failure that ended a command. The text
// is the failure's message, with a full stop added when the message is not empty and its last
// character's code (as an unsigned 8-bit value) is above that of '.'; so "...!", "...)" and a
// trailing blank stay as they are. Caption: the application title; the error icon; one OK.
#pragma once

#include <windows.h>

#include <string>

namespace zond::ui {

std::string ErrorBoxText(const std::string& message);
// Modal; returns when the box is closed. `owner` may be nullptr (no window visible yet).
void ShowErrorBox(HWND owner, const std::string& title, const std::string& message);
// A message box of UTF-8 texts (through MessageBoxW, so any character shows).
int ShowMessageBox(HWND owner, const std::string& text, const std::string& title, UINT flags);

}  // namespace zond::ui
