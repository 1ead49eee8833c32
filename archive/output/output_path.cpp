#include "archive/output/output_path.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "platform/failure.h"
#include "platform/files.h"

namespace zond {
namespace {

// Where the folder part of a path ends: after its last separator or ':'.
size_t FolderPartLength(const std::string& path) {
  for (size_t i = path.size(); i > 0; --i) {
    const char c = path[i - 1];
    if (c == ':' || platform::IsPathSeparator(c)) return i;
  }
  return 0;
}

bool IsNameSeparator(char c) { return c == '/' || c == '\\'; }

char AsciiUpper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// CON, PRN, AUX, NUL, CONIN$, CONOUT$, CLOCK$, COM1-9 and LPT1-9 (and the superscript digits
// 1-3 that Windows also takes, as one byte of its Western code page or in UTF-8), with or
// without an extension and trailing blanks, any case.
bool IsDeviceName(std::string_view component) {
  std::string base(component.substr(0, component.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  std::transform(base.begin(), base.end(), base.begin(), AsciiUpper);
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"}) {
    if (base == device) return true;
  }
  if (base.size() < 4 || (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0)) {
    return false;
  }
  const std::string digit = base.substr(3);
  if (digit.size() == 1) {
    const auto d = static_cast<unsigned char>(digit[0]);
    return (d >= '1' && d <= '9') || d == 0xB9 || d == 0xB2 || d == 0xB3;
  }
  return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

// "..", and the names that Windows turns into it by dropping trailing dots and blanks.
bool IsParentReference(std::string_view component) {
  return component.find_first_not_of(". ") == std::string_view::npos &&
         std::count(component.begin(), component.end(), '.') >= 2;
}

bool IsUnsafeComponent(std::string_view component) {
  return IsParentReference(component) || IsDeviceName(component);
}

// What no Windows file name can hold: the characters '"', '*', '<', '>', '?', '|' and the
// control bytes 0-31. The Windows programs fail such a name as invalid; refused here, it fails
// alike on every system.
bool HoldsWhatWindowsCannot(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || std::string_view("\"*<>?|").find(c) != std::string_view::npos;
  });
}

}  // namespace

std::string FileNameOf(const std::string& path) { return path.substr(FolderPartLength(path)); }

std::string OutputRoot(const std::string& archive_path) {
  const std::string absolute = platform::AbsolutePath(archive_path);
  const size_t folder_length = FolderPartLength(absolute);
  const std::string name = absolute.substr(folder_length);
  const size_t dot = name.find('.', 1);
  std::string stem = dot == std::string::npos ? std::string() : name.substr(0, dot);
  // "..zond" would give "." (the archive's own folder, or a drive root).
  if (stem.empty() || stem == ".") stem = name + "_unpacked";
  return absolute.substr(0, folder_length) + stem + platform::PathSeparator();
}

std::string RootWithSeparator(const std::string& root) {
  if (root.empty() || platform::IsPathSeparator(root.back())) return root;
  return root + platform::PathSeparator();
}

OutputName SplitOutputName(const std::string& resolved_name) {
  // Name bases written for Windows use '\\'; taking both as separators everywhere gives the
  // same tree on every system. A run of them is one, as Windows reads "x//y" too.
  std::string output_name;
  output_name.reserve(resolved_name.size());
  for (const char c : resolved_name) {
    if (!IsNameSeparator(c)) output_name += c;
    else if (output_name.empty() || output_name.back() != platform::PathSeparator())
      output_name += platform::PathSeparator();
  }
  const size_t folder_length = FolderPartLength(output_name);
  return {output_name.substr(0, folder_length), output_name.substr(folder_length)};
}

void CheckSafeName(const std::string& resolved_name) {
  bool unsafe = resolved_name.empty() || IsNameSeparator(resolved_name.front()) ||
                IsNameSeparator(resolved_name.back()) ||
                resolved_name.find(':') != std::string::npos || HoldsWhatWindowsCannot(resolved_name);
  // Both separators count on every system, so both builds refuse the same names.
  size_t begin = 0;
  while (!unsafe && begin <= resolved_name.size()) {
    size_t end = begin;
    while (end < resolved_name.size() && !IsNameSeparator(resolved_name[end])) ++end;
    unsafe = IsUnsafeComponent(std::string_view(resolved_name).substr(begin, end - begin));
    begin = end + 1;
  }
  if (unsafe) throw Failure(UnsafeFileNameMessage(resolved_name));
}

namespace {

std::string WithoutTrailingSeparator(std::string folder) {
  if (!folder.empty() && platform::IsPathSeparator(folder.back())) folder.pop_back();
  return folder;
}

// EnsureFolderPath's walk: "" when the folder exists afterwards, else the system's reason
// for the first level that could not be made.
std::string EnsureFolderPathOrReason(const std::string& path) {
  if (path.empty()) return {};
  const std::string folder = WithoutTrailingSeparator(path);
  // A root ("/", "\\", "D:") is never made and counts as present.
  const bool is_root = folder.find_first_not_of(platform::IsPathSeparator('\\') ? "/\\" : "/") ==
                           std::string::npos ||
                       folder.back() == ':';
  if (is_root || platform::FolderExists(folder)) return {};
  const size_t parent_length = FolderPartLength(folder);
  if (parent_length == folder.size()) return {};
  std::string reason = EnsureFolderPathOrReason(folder.substr(0, parent_length));
  return reason.empty() ? platform::MakeFolderOrReason(folder) : reason;
}

}  // namespace

bool EnsureFolderPath(const std::string& path) { return EnsureFolderPathOrReason(path).empty(); }

void MakeOutputFolder(const std::string& output_root) {
  const std::string reason = EnsureFolderPathOrReason(output_root);
  if (!reason.empty())
    throw Failure(CannotCreateFileMessage(
        WithoutTrailingSeparator(platform::AbsolutePath(output_root)), reason));
}

std::shared_ptr<const platform::OutputFolder> OpenOutputFolder(const std::string& output_root) {
  MakeOutputFolder(output_root);
  try {
    return platform::OutputFolder::OpenRoot(output_root);
  } catch (const Failure& failure) {
    throw Failure(CannotCreateFileMessage(
        WithoutTrailingSeparator(platform::AbsolutePath(output_root)), failure.what()));
  }
}

std::shared_ptr<const platform::OutputFolder> LookAtOutputFolder(const std::string& output_root) {
  const std::string shown = WithoutTrailingSeparator(platform::AbsolutePath(output_root));
  try {
    if (auto folder = platform::OutputFolder::OpenExistingRoot(output_root)) return folder;
    // The run would make it in the nearest folder above that exists.
    std::string above = shown;
    for (;;) {
      const size_t separator = above.find_last_of(platform::PathSeparator() == '\\' ? "\\/" : "/");
      if (separator == std::string::npos) return nullptr;
      const bool top = separator == 0 || above[separator - 1] == ':';  // "/" or "C:\"
      above.erase(top ? separator + 1 : separator);
      if (auto folder = platform::OutputFolder::OpenExistingRoot(above)) {
        folder->CheckWritable();
        return nullptr;
      }
      if (top) return nullptr;
    }
  } catch (const Failure& failure) {
    throw Failure(CannotCreateFileMessage(shown, failure.what()));
  }
}

}  // namespace zond
