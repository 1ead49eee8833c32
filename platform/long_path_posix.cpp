#include "platform/long_path_posix.h"

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <unistd.h>

namespace zond::platform {

int OpenLongPath(int folder, const std::string& path, int flags, mode_t mode) {
  constexpr size_t kPiece = PATH_MAX - 1;
  if (path.size() <= kPiece) return openat(folder, path.c_str(), flags, mode);
  int at = folder;  // an absolute first piece ignores it
  size_t start = 0;
  while (path.size() - start > kPiece) {
    // The longest run of whole folders that fits; a single name longer than that cannot be.
    const size_t cut = path.rfind('/', start + kPiece - 1);
    if (cut == std::string::npos || cut < start) {
      if (at != folder && at != AT_FDCWD) close(at);
      errno = ENAMETOOLONG;
      return -1;
    }
    const std::string piece = cut == start ? std::string("/") : path.substr(start, cut - start);
    const int next = openat(at, piece.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int code = errno;
    if (at != folder && at != AT_FDCWD) close(at);
    if (next < 0) {
      errno = code;
      return -1;
    }
    at = next;
    start = cut + 1;
  }
  const int fd = openat(at, path.c_str() + start, flags, mode);
  const int code = errno;
  if (at != folder && at != AT_FDCWD) close(at);
  errno = code;
  return fd;
}

}  // namespace zond::platform
