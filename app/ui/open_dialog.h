// The system's open-file dialog for one file: a title, a filter written as "shown|pattern"
// pairs, and the settings this application uses (read-only box hidden, resizable, Explorer
// style, the file need not exist, no default extension). The initial folder is set before each
// use; the chosen full path is read afterwards.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <string>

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
  static std::string SystemFilter(const std::string& filter);
  // The structure handed to GetOpenFileNameA; `buffer` (MAX_PATH bytes) receives the path.
  // The strings it points to live as long as this object and `filter_storage`.
  OPENFILENAMEA Parameters(HWND owner, char* buffer, std::string& filter_storage) const;

 private:
  std::string title_;
  std::string filter_;
  std::string initial_dir_;
  std::string file_name_;
};

}  // namespace zond::ui
