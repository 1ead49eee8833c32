#include "app/ui/open_dialog.h"

namespace zond::ui {

std::string OpenDialog::SystemFilter(const std::string& filter) {
  std::string result = filter;
  for (char& c : result) {
    if (c == '|') c = '\0';
  }
  result.push_back('\0');
  result.push_back('\0');
  return result;
}

OPENFILENAMEA OpenDialog::Parameters(HWND owner, char* buffer, std::string& filter_storage) const {
  filter_storage = SystemFilter(filter_);
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter_storage.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = initial_dir_.empty() ? nullptr : initial_dir_.c_str();
  ofn.lpstrTitle = title_.c_str();
  ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER;
  return ofn;
}

bool OpenDialog::Execute(HWND owner) {
  char buffer[MAX_PATH] = {};
  std::string filter;
  OPENFILENAMEA ofn = Parameters(owner, buffer, filter);
  if (!GetOpenFileNameA(&ofn)) return false;
  file_name_ = buffer;
  return true;
}

}  // namespace zond::ui
