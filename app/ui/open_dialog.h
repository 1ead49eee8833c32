// The system's open-file dialog for one file: a title, a filter written as "shown|pattern"
// pairs, and the settings this application uses (read-only box hidden, resizable, Explorer
// style, the file need not exist, no default extension). The initial folder is set before each
// use; the chosen full path is read afterwards. The dialog is the wide one, so a path that the
// system's code page cannot hold comes back whole; texts here are UTF-8.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <string>
#include <vector>

namespace zond::ui {

class OpenDialog {
 public:
  OpenDialog(std::string title, std::string filter) : title_(std::move(title)), filter_(std::move(filter)) {}

  void SetInitialDir(const std::string& folder) { initial_dir_ = folder; }
  const std::string& initial_dir() const { return initial_dir_; }
  // Modal over `owner`; true when a file was chosen, false when the user cancelled.
  bool Execute(HWND owner);
  const std::string& file_name() const { return file_name_; }

  // The filter in the system's form: each '|' becomes a NUL, and two NULs end it.
  static std::wstring SystemFilter(const std::string& filter);

  // What GetOpenFileNameW is handed; the strings that `ofn` points to live in the object.
  struct Call {
    std::wstring title, filter, initial_dir;
    std::vector<wchar_t> file;  // receives the chosen path
    OPENFILENAMEW ofn{};
  };
  // Call is filled in place: `ofn` points into it, so it is neither copied nor moved.
  void Prepare(HWND owner, Call& call) const;

 private:
  std::string title_;
  std::string filter_;
  std::string initial_dir_;
  std::string file_name_;
};

}  // namespace zond::ui
