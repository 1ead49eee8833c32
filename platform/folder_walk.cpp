#include "platform/folder_walk.h"

#include <filesystem>
#include <system_error>

#include "platform/failure.h"
#include "platform/files.h"

namespace zond::platform {

void ForEachRegularFile(const std::string& folder,
                        const std::function<void(const std::string& relative_name,
                                                 const std::string& path)>& found) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path root(folder);
  fs::recursive_directory_iterator it(root, error), end;
  for (; !error && it != end; it.increment(error)) {
    if (error || it->symlink_status(error).type() != fs::file_type::regular) continue;
    found(it->path().lexically_relative(root).generic_string(), it->path().string());
  }
  if (error)
    throw Failure(CannotOpenFileMessage(AbsolutePath(folder), CleanSystemText(error.message())));
}

bool SamePath(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  return fs::absolute(a).lexically_normal() == fs::absolute(b).lexically_normal();
}

}  // namespace zond::platform
