// The folder walk on POSIX: each folder opened once below the walk's own (openat, the long
// path a piece at a time), never through a symbolic link, and read with fdopendir.
#include "platform/folder_walk.h"

#include <cerrno>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/failure.h"
#include "platform/files.h"
#include "platform/long_path_posix.h"

namespace zond::platform {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using OpenDir = std::unique_ptr<DIR, DirCloser>;

// The kind of an entry from its d_type, or from fstatat where the file system gives none;
// DT_UNKNOWN (errno set) when it cannot be looked at, DT_WHT for any other kind.
unsigned char TypeOf(int folder, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type;
  struct stat info;
  if (fstatat(folder, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
  if (S_ISREG(info.st_mode)) return DT_REG;
  if (S_ISDIR(info.st_mode)) return DT_DIR;
  if (S_ISLNK(info.st_mode)) return DT_LNK;
  if (S_ISFIFO(info.st_mode)) return DT_FIFO;
  if (S_ISSOCK(info.st_mode)) return DT_SOCK;
  if (S_ISBLK(info.st_mode)) return DT_BLK;
  if (S_ISCHR(info.st_mode)) return DT_CHR;
  return DT_WHT;
}

class Walk {
 public:
  Walk(const std::string& folder, const RegularFileFound& found)
      : prefix_(folder.empty() || folder.back() == '/' ? folder : folder + "/"), found_(found) {
    root_ = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root_ < 0) throw Failure(CannotOpenFileMessage(AbsolutePath(folder), SystemErrorText(errno)));
  }
  ~Walk() { close(root_); }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  WalkResult Run() {
    std::vector<std::string> pending = {""};  // relative folders, each with a final '/'
    while (!pending.empty()) {
      const std::string relative = std::move(pending.back());
      pending.pop_back();
      ReadFolder(relative, pending);
    }
    return std::move(result_);
  }

 private:
  // `relative` names a file, or a folder with its final '/', which the message leaves out.
  void Unreadable(std::string relative, int code) {
    if (!relative.empty() && relative.back() == '/') relative.pop_back();
    result_.unreadable.push_back(CannotOpenFileMessage(AbsolutePath(prefix_ + relative), SystemErrorText(code)));
  }

  void ReadFolder(const std::string& relative, std::vector<std::string>& pending) {
    const int fd = relative.empty()
                       ? dup(root_)
                       : OpenLongPath(root_, relative.substr(0, relative.size() - 1),
                                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Unreadable(relative, errno);
    const OpenDir dir(fdopendir(fd));
    if (!dir) {
      const int code = errno;
      close(fd);
      return Unreadable(relative, code);
    }
    for (;;) {
      errno = 0;
      const dirent* entry = readdir(dir.get());
      if (entry == nullptr) {
        if (errno != 0) Unreadable(relative, errno);
        return;
      }
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const unsigned char type = TypeOf(fd, *entry);
      if (type == DT_UNKNOWN) Unreadable(relative + name, errno);
      else Take(relative + name, type, pending);
    }
  }

  void Take(const std::string& relative, unsigned char type, std::vector<std::string>& pending) {
    SkippedFiles& skipped = result_.skipped;
    switch (type) {
      case DT_REG: found_(relative, prefix_ + relative); break;
      case DT_DIR: pending.push_back(relative + "/"); break;
      case DT_LNK: ++skipped.symbolic_links; break;
      case DT_FIFO: ++skipped.fifos; break;
      case DT_SOCK: ++skipped.sockets; break;
      case DT_BLK:
      case DT_CHR: ++skipped.devices; break;
      default: ++skipped.others; break;
    }
  }

  std::string prefix_;
  const RegularFileFound& found_;
  int root_ = -1;
  WalkResult result_;
};

}  // namespace

WalkResult ForEachRegularFile(const std::string& folder, const RegularFileFound& found) {
  return Walk(folder, found).Run();
}

}  // namespace zond::platform
