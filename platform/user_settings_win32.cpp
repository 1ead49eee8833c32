/*
 * Reads a variable through the wide API, retrying until its value fits.
 */
#include "platform/user_settings.h"

#include <windows.h>

#include <vector>

#include "platform/wide_text.h"

namespace zond::platform {

std::optional<std::string> EnvironmentVariable(const std::string& name) {
  const std::wstring wide_name = Utf8ToWide(name);
  std::vector<wchar_t> buffer(256);
  for (;;) {
    SetLastError(0);
    const DWORD n = GetEnvironmentVariableW(wide_name.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    // An empty value also gives 0; the error code tells it from an unset one.
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < buffer.size()) return WideToUtf8(std::wstring(buffer.data(), n));
    // Here n counts the terminator: 300 characters give 301, then 300 on the retry.
    buffer.resize(n);
  }
}

std::optional<std::string> UserConfigFolder(const Environment&) { return std::nullopt; }

}  // namespace zond::platform
