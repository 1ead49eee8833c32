// Windows only (wide_text_win32.cpp): the program's UTF-8 text to and from the UTF-16 of the
// system's wide functions. Text that is not valid UTF-8 is taken in the system's code page, as
// the ANSI functions took it, so bytes that never were UTF-8 keep their meaning.
#pragma once

#include <string>
#include <string_view>

namespace zond::platform {

std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);
// Text in a code page (CP_ACP, 1251, ...) as UTF-16.
std::wstring CodePageToWide(std::string_view text, unsigned code_page);

// A path for the wide file functions: as it is while its full form is shorter than the plain
// functions take (MAX_PATH - 12), else that full form behind \\?\ (\\?\UNC\ for
// \\server\share).
std::wstring WidePath(const std::string& path);
// The full form of a path (GetFullPathNameW); the path as it is when there is none.
std::wstring FullWidePath(const std::wstring& path);

}  // namespace zond::platform
