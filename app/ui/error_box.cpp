/*
 * Completes a failure message's punctuation and shows it in a modal box, converting text and title
 * to UTF-16.
 */
#include "app/ui/error_box.h"

#include "platform/wide_text.h"

namespace zond::ui {

std::string ErrorBoxText(const std::string& message) {
  std::string text = message;
  // The cast keeps bytes from 0x80 up above '.'; as negative signed chars they would compare below
  // it.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text.push_back('.');
  return text;
}

void ShowErrorBox(HWND owner, const std::string& title, const std::string& message) {
  ShowMessageBox(owner, ErrorBoxText(message), title, MB_OK | MB_ICONERROR);
}

int ShowMessageBox(HWND owner, const std::string& text, const std::string& title, UINT flags) {
  return MessageBoxW(owner, platform::Utf8ToWide(text).c_str(), platform::Utf8ToWide(title).c_str(), flags);
}

}  // namespace zond::ui
