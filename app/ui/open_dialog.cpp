/*
 * Shows the system's open-file dialog: Prepare converts the UTF-8 settings to wide strings held in
 * a Call, and Execute runs the dialog on them and stores the chosen path.
 */
#include "app/ui/open_dialog.h"

#include "platform/wide_text.h"

namespace zond::ui {
namespace {
// Room for a long path (the \\?\ form goes up to 32767 characters).
constexpr size_t kFileBufferSize = 32768;
}  // namespace

std::wstring OpenDialog::SystemFilter(const std::string& filter) {
  std::wstring result = platform::Utf8ToWide(filter);
  for (wchar_t& c : result) {
    if (c == L'|') c = L'\0';
  }
  // "Data|*.dat" becomes "Data", NUL, "*.dat", NUL, NUL: the first NUL added ends the last
  // pattern, the second the list.
  result.push_back(L'\0');
  result.push_back(L'\0');
  return result;
}

void OpenDialog::Prepare(HWND owner, Call& call) const {
  call.title = platform::Utf8ToWide(title_);
  call.filter = SystemFilter(filter_);
  call.initial_dir = platform::Utf8ToWide(initial_dir_);
  // All zeros, so the dialog opens with no file name filled in.
  call.file.assign(kFileBufferSize, L'\0');
  OPENFILENAMEW& ofn = call.ofn;
  ofn = OPENFILENAMEW{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = call.filter.c_str();
  // Filter pairs count from 1.
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = call.file.data();
  ofn.nMaxFile = static_cast<DWORD>(call.file.size());
  ofn.lpstrInitialDir = initial_dir_.empty() ? nullptr : call.initial_dir.c_str();
  ofn.lpstrTitle = call.title.c_str();
  ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER;
}

bool OpenDialog::Execute(HWND owner) {
  Call call;
  Prepare(owner, call);
  // On false, `file_name_` keeps the path of the last successful choice.
  if (!GetOpenFileNameW(&call.ofn)) return false;
  file_name_ = platform::WideToUtf8(call.file.data());
  return true;
}

}  // namespace zond::ui
