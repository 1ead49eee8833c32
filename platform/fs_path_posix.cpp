// std::filesystem paths on POSIX systems: a path's text is its bytes.
#include "platform/fs_path.h"

namespace zond::platform {

std::filesystem::path FsPath(const std::string& text) { return std::filesystem::path(text); }
std::string PathText(const std::filesystem::path& path) { return path.string(); }
std::string GenericPathText(const std::filesystem::path& path) { return path.generic_string(); }

}  // namespace zond::platform
