// POSIX only (long_path_posix.cpp): opening a path of any length. The system takes at most
// PATH_MAX bytes in one call, while a tree may go deeper (unpack writes such trees through open
// folders); a longer path is opened a piece at a time, each piece's folders relative to the last.
#pragma once

#include <string>

#include <sys/types.h>

namespace zond::platform {

// openat(folder, path, flags, mode) for a path of any length; -1 with errno set on failure.
// Folders on the way are followed as openat follows them; O_NOFOLLOW concerns the last part.
int OpenLongPath(int folder, const std::string& path, int flags, mode_t mode = 0);

}  // namespace zond::platform
