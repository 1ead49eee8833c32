// std::filesystem paths on Windows: through the path's UTF-16, never the system's code page.
#include "platform/fs_path.h"

#include "platform/wide_text.h"

namespace zond::platform {

std::filesystem::path FsPath(const std::string& text) { return std::filesystem::path(Utf8ToWide(text)); }
std::string PathText(const std::filesystem::path& path) { return WideToUtf8(path.native()); }
std::string GenericPathText(const std::filesystem::path& path) { return WideToUtf8(path.generic_wstring()); }

}  // namespace zond::platform
