#include "app/ui/error_box.h"

namespace zond::ui {

std::string ErrorBoxText(const std::string& message) {
  std::string text = message;
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text.push_back('.');
  return text;
}

void ShowErrorBox(HWND owner, const std::string& title, const std::string& message) {
  MessageBoxA(owner, ErrorBoxText(message).c_str(), title.c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace zond::ui
