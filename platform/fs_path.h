// std::filesystem paths from and to the program's own path text (UTF-8 on Windows, where a
// path's plain string() would go through the system's code page; bytes elsewhere).
#pragma once

#include <filesystem>
#include <string>

namespace zond::platform {

std::filesystem::path FsPath(const std::string& text);
std::string PathText(const std::filesystem::path& path);
// With '/' between the parts on every system.
std::string GenericPathText(const std::filesystem::path& path);

}  // namespace zond::platform
