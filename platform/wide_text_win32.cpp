// Wide text on Windows: MultiByteToWideChar and WideCharToMultiByte between the program's
// UTF-8 (or a code page) and UTF-16, and the paths the wide file functions take.
#include "platform/wide_text.h"

#include <windows.h>

#include <vector>

#include "platform/text.h"

namespace zond::platform {
namespace {

// The longest full path that every plain function takes: CreateDirectoryW leaves room for an
// 8.3 name (MAX_PATH - 12), the others take MAX_PATH - 1.
constexpr size_t kPlainPathLimit = MAX_PATH - 12;

}  // namespace

std::wstring CodePageToWide(std::string_view text, unsigned code_page) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::wstring Utf8ToWide(std::string_view text) { return CodePageToWide(text, IsUtf8(text) ? CP_UTF8 : CP_ACP); }

std::string WideToUtf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n, nullptr, nullptr);
  return utf8;
}

std::wstring FullWidePath(const std::wstring& path) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (n == 0) return path;
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    buffer.resize(n + 1);
  }
}

// Only a full form too long for the plain functions goes behind \\?\ (normalised as the plain
// functions normalise: '/' to '\', "." and "..", trailing dots and blanks of the last part),
// which lifts the MAX_PATH limit up to the file system's own (255 characters a part).
std::wstring WidePath(const std::string& path) {
  const std::wstring wide = Utf8ToWide(path);
  if (wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  const std::wstring full = FullWidePath(wide);
  if (full.size() < kPlainPathLimit) return wide;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace zond::platform
