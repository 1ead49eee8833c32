#include "platform/folder_walk.h"

#include <filesystem>
#include <system_error>

#include "platform/failure.h"
#include "platform/files.h"
#include "platform/fs_path.h"

namespace zond::platform {

SkippedFiles ForEachRegularFile(const std::string& folder,
                                const std::function<void(const std::string& relative_name,
                                                         const std::string& path)>& found) {
  namespace fs = std::filesystem;
  const auto fail = [](const fs::path& path, const std::error_code& error) {
    throw Failure(CannotOpenFileMessage(AbsolutePath(PathText(path)), CleanSystemText(error.message())));
  };
  SkippedFiles skipped;
  const fs::path root = FsPath(folder);
  std::error_code error;
  fs::recursive_directory_iterator it(root, error), end;
  if (error) fail(root, error);
  while (it != end) {
    const fs::path path = it->path();
    const fs::file_type type = it->symlink_status(error).type();
    if (error) fail(path, error);
    switch (type) {
      case fs::file_type::regular: found(GenericPathText(path.lexically_relative(root)), PathText(path)); break;
      case fs::file_type::directory: break;  // entered next
      case fs::file_type::symlink: ++skipped.symbolic_links; break;
      case fs::file_type::fifo: ++skipped.fifos; break;
      case fs::file_type::socket: ++skipped.sockets; break;
      case fs::file_type::block:
      case fs::file_type::character: ++skipped.devices; break;
      default: ++skipped.others; break;
    }
    it.increment(error);
    // Entering a folder fails with that folder's name; the walk's own step with the root's.
    if (error) fail(type == fs::file_type::directory ? path : root, error);
  }
  return skipped;
}

bool SamePath(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  return fs::absolute(FsPath(a)).lexically_normal() == fs::absolute(FsPath(b)).lexically_normal();
}

}  // namespace zond::platform
