// The folder walk on Windows: FindFirstFileExW over each folder, behind \\?\ where the path is
// long (WidePath), so every tree that unpack writes is walked; a reparse point (a symbolic link
// or a junction) is counted, never entered.
#include "platform/folder_walk.h"

#include <windows.h>

#include <vector>

#include "platform/failure.h"
#include "platform/files.h"
#include "platform/wide_text.h"

namespace zond::platform {
namespace {

// Closes its search when it goes out of scope, so ReadFolder leaves no handle open even when the
// caller's callback throws out of the loop. It cannot be copied, since two owners would close the
// same handle twice.
class FindHandle {
 public:
  explicit FindHandle(HANDLE handle) : handle_(handle) {}
  ~FindHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) FindClose(handle_);
  }
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

class Walk {
 public:
  // An empty folder keeps an empty prefix, so names stay relative to the current directory; "C:\x"
  // becomes "C:\x\", while "C:\" stays as it is.
  Walk(const std::string& folder, const RegularFileFound& found)
      : prefix_(folder.empty() ? std::string() : IsPathSeparator(folder.back()) ? folder : folder + "\\"),
        found_(found) {
    // Only a bad starting folder throws; a folder below it that fails is listed in the result and
    // the walk goes on.
    const DWORD attributes = GetFileAttributesW(WidePath(folder.empty() ? "." : folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      const DWORD code = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_DIRECTORY;
      throw Failure(CannotOpenFileMessage(AbsolutePath(folder), SystemErrorText(static_cast<int>(code))));
    }
  }

  WalkResult Run() {
    std::vector<std::string> pending = {""};  // relative folders, '/'-separated, each with a final '/'
    while (!pending.empty()) {
      // Moved out before ReadFolder runs, because that pushes onto the same vector and a reference
      // into it could dangle.
      const std::string relative = std::move(pending.back());
      pending.pop_back();
      ReadFolder(relative, pending);
    }
    // Moves the member out, so a Walk is good for one Run.
    return std::move(result_);
  }

 private:
  std::string PathOf(const std::string& relative) const {
    std::string path = prefix_ + relative;
    // Windows does not turn '/' into '\' in a path behind \\?\, so it is done here.
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    return path;
  }

  // `relative` names a file, or a folder with its final '/', which the message leaves out.
  void Unreadable(std::string relative, DWORD code) {
    if (!relative.empty() && relative.back() == '/') relative.pop_back();
    result_.unreadable.push_back(
        CannotOpenFileMessage(AbsolutePath(PathOf(relative)), SystemErrorText(static_cast<int>(code))));
  }

  void ReadFolder(const std::string& relative, std::vector<std::string>& pending) {
    const std::wstring pattern = WidePath(PathOf(relative) + "*");
    WIN32_FIND_DATAW data;
    const FindHandle find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                           nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (find.get() == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      // Nothing matched the pattern, as in an empty drive root, which has no "." entry: an empty
      // folder, not a failure.
      if (code != ERROR_FILE_NOT_FOUND) Unreadable(relative, code);
      return;
    }
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      Take(relative + WideToUtf8(name), data.dwFileAttributes, pending);
    } while (FindNextFileW(find.get(), &data));
    // FindNextFileW also returns false on an error; the entries taken before it stay in the
    // result.
    if (GetLastError() != ERROR_NO_MORE_FILES) Unreadable(relative, GetLastError());
  }

  void Take(const std::string& relative, DWORD attributes, std::vector<std::string>& pending) {
    // Tested first because a junction carries the directory attribute too and would otherwise be
    // entered, perhaps in a circle.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ++result_.skipped.symbolic_links;
    else if (attributes & FILE_ATTRIBUTE_DIRECTORY) pending.push_back(relative + "/");
    else if (attributes & FILE_ATTRIBUTE_DEVICE) ++result_.skipped.devices;
    else found_(relative, PathOf(relative));
  }

  std::string prefix_;
  const RegularFileFound& found_;
  WalkResult result_;
};

}  // namespace

WalkResult ForEachRegularFile(const std::string& folder, const RegularFileFound& found) {
  return Walk(folder, found).Run();
}

}  // namespace zond::platform
