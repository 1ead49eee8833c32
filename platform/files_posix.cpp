// The file system on POSIX systems (Linux): open/pread/rename, errno texts by strerror.
#include "platform/files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/failure.h"
#include "platform/long_path_posix.h"
#include "platform/temporary_files.h"

namespace zond::platform {
namespace {

// strerror_r comes in a GNU (returns the text) and an XSI (fills the buffer) flavour.
[[maybe_unused]] const char* PickText(const char* result, const char*) { return result; }
[[maybe_unused]] const char* PickText(int result, const char* buffer) {
  return result == 0 ? buffer : "Unknown error";
}

int Descriptor(intptr_t handle) { return static_cast<int>(handle); }

// The folder part of a path, with its trailing separator ("" for a bare name).
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Removes "." and ".." components and doubled separators of an absolute path, as the
// Windows backend's GetFullPathNameA does.
std::string Normalize(const std::string& absolute) {
  std::vector<std::string> parts;
  size_t start = 1;
  while (start <= absolute.size()) {
    size_t end = absolute.find('/', start);
    if (end == std::string::npos) end = absolute.size();
    const std::string part = absolute.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string result;
  for (const std::string& part : parts) result += "/" + part;
  if (result.empty() || absolute.back() == '/') result += "/";
  return result;
}

[[noreturn]] void FailCreate(const std::string& final_path, int code) {
  throw Failure(CannotCreateFileMessage(AbsolutePath(final_path), SystemErrorText(code)));
}

// The folder `name` in parent could not be opened (error `code`): a link where a folder was
// expected reads ELOOP or ENOTDIR, and is named as a link.
[[noreturn]] void FailFolder(int parent, const std::string& name, const std::string& path,
                             int code) {
  struct stat info;
  if ((code == ELOOP || code == ENOTDIR) &&
      fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
    throw Failure("\"" + path + "\" is a symbolic link");
  }
  throw Failure(SystemErrorText(code));
}

// A folder's path as shown, with a final separator ("" stays the current folder).
std::string WithSeparator(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

int OpenFolderNoFollow(int parent, const char* name) {
  return openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Makes path and the folders above it (links followed: the path is the user's).
void MakeFolderPath(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return;
  if (errno != ENOENT) return;  // the open that follows reports it
  std::string parent = path;
  while (!parent.empty() && parent.back() == '/') parent.pop_back();
  const size_t slash = parent.rfind('/');
  if (slash == std::string::npos || slash == 0) return;
  MakeFolderPath(parent.substr(0, slash));
  mkdir(path.c_str(), 0777);
}

// Unnamed files are linked into place by their descriptor (AT_EMPTY_PATH: one look-up less,
// where the process may) or through /proc/self/fd, which needs no privilege.
bool CanLinkUnnamedFiles() {
  static const bool can = access("/proc/self/fd", X_OK) == 0;
  return can;
}
std::atomic<bool> unnamed_files_refused{false};  // a file system here had no O_TMPFILE
std::atomic<bool> empty_path_refused{false};     // linkat with AT_EMPTY_PATH needs a privilege
std::atomic<bool> copy_refused{false};           // the system has no copy_file_range for files

// Writes all n bytes to fd at pos, or at the file's position when pos is negative. Fails with
// "Stream write error" naming `path`.
void WriteAll(int fd, const char* bytes, size_t n, int64_t pos, const std::string& path) {
  while (n > 0) {
    const ssize_t put = pos < 0 ? write(fd, bytes, n) : pwrite(fd, bytes, n, static_cast<off_t>(pos));
    if (put < 0 && errno == EINTR) continue;
    // ENOSPC and every other error; a write of nothing is a full disk too.
    if (put <= 0) throw Failure(kStreamWriteError, path, SystemErrorText(put < 0 ? errno : ENOSPC));
    bytes += put;
    n -= static_cast<size_t>(put);
    if (pos >= 0) pos += put;
  }
}

// True when the n bytes at data are all zero.
bool AllZero(const char* data, size_t n) {
  return n == 0 || (data[0] == 0 && std::memcmp(data, data + 1, n - 1) == 0);
}

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }


// Links the unnamed file fd to name in dir; false with errno set when it cannot.
bool LinkUnnamed(int fd, int dir, const std::string& name) {
  if (!empty_path_refused.load()) {
    if (linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT && errno != EPERM) return false;
    // ENOENT also means no privilege: the /proc form decides.
    if (linkat(AT_FDCWD, DescriptorPath(fd).c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      empty_path_refused = true;
      return true;
    }
    return false;
  }
  return linkat(AT_FDCWD, DescriptorPath(fd).c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Renames without replacing; false with errno EEXIST when the final name exists (also where
// the file system cannot rename without replacing: then the caller checks first).
bool RenameNoReplace(int dir, const std::string& from, const std::string& to) {
  if (renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EINVAL || errno == ENOSYS) errno = EEXIST;
  return false;
}

}  // namespace

char PathSeparator() { return '/'; }
bool IsPathSeparator(char c) { return c == '/'; }

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return Normalize(path);
  std::vector<char> buffer(PATH_MAX);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return path;
    buffer.resize(buffer.size() * 2);
  }
  return Normalize(std::string(buffer.data()) + "/" + path);
}

std::string ExecutableFolder() {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return AbsolutePath(".");
    if (static_cast<size_t>(n) < buffer.size()) return FolderOf(std::string(buffer.data(), n));
    buffer.resize(buffer.size() * 2);
  }
}

std::string LastSystemErrorText() { return SystemErrorText(errno); }

std::string SystemErrorText(int code) {
  char buffer[256] = {};
  return CleanSystemText(PickText(strerror_r(code, buffer, sizeof buffer), buffer));
}

std::string NothingThereText() { return SystemErrorText(ENOENT); }

bool FolderExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool MakeFolder(const std::string& path) {
  mkdir(path.c_str(), 0777);
  return FolderExists(path);
}

std::string MakeFolderOrReason(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0) return {};
  const int code = errno;
  struct stat info;
  if (code == EEXIST && stat(path.c_str(), &info) == 0)
    return S_ISDIR(info.st_mode) ? std::string() : SystemErrorText(ENOTDIR);
  return SystemErrorText(code);
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0 || errno == ENOENT; }

void RemoveEmptyFolder(const std::string& path) { rmdir(path.c_str()); }  // a link: ENOTDIR

PathKind KindOfPath(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return PathKind::kNothing;
  if (S_ISDIR(info.st_mode)) return PathKind::kFolder;
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return PathKind::kReadOnlyFile;
  return PathKind::kFile;
}

// An existing final file without any write permission bit is replaced only when asked (the
// check does not depend on who we are, so it holds for root as well). A folder is no file.
void CheckReplaceable(const std::string& final_path, ReadOnlyFiles read_only) {
  const PathKind kind = KindOfPath(final_path);
  if (kind == PathKind::kFolder) FailCreate(final_path, EISDIR);
  if (kind == PathKind::kReadOnlyFile && read_only == ReadOnlyFiles::kKept)
    FailCreate(final_path, EACCES);
}

void CheckCreatable(const std::string& final_path, ReadOnlyFiles read_only) {
  const std::string folder = FolderOf(final_path);
  const char* named = folder.empty() ? "." : folder.c_str();
  struct stat info;
  if (stat(named, &info) != 0) FailCreate(final_path, errno);
  if (!S_ISDIR(info.st_mode)) FailCreate(final_path, ENOTDIR);
  if (access(named, W_OK | X_OK) != 0) FailCreate(final_path, errno);
  CheckReplaceable(final_path, read_only);
}

InputFile::InputFile(const std::string& path, Sharing) : path_(path), handle_(-1) {
  // POSIX has no sharing modes; both kinds are plain read-only opens. A path longer than the
  // system takes at once (a file deep in a tree that unpack wrote) is opened a piece at a time.
  const int fd = OpenLongPath(AT_FDCWD, path, O_RDONLY | O_CLOEXEC);
  int code = errno;
  struct stat info;
  if (fd >= 0 && fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    code = EISDIR;
  } else if (fd >= 0) {
    handle_ = fd;
    return;
  }
  throw Failure(CannotOpenFileMessage(AbsolutePath(path), SystemErrorText(code)));
}

InputFile::~InputFile() { close(Descriptor(handle_)); }

uint64_t InputFile::Size() const {
  struct stat info;
  if (fstat(Descriptor(handle_), &info) != 0)
    throw Failure(kStreamReadError, path_, SystemErrorText(errno));
  return static_cast<uint64_t>(info.st_size);
}

size_t InputFile::ReadAt(uint64_t pos, void* buffer, size_t n) const {
  size_t done = 0;
  while (done < n) {
    const uint64_t at = pos + done;
    if (at > static_cast<uint64_t>(INT64_MAX)) break;  // beyond any file's end
    const ssize_t got = pread(Descriptor(handle_), static_cast<char*>(buffer) + done,
                              n - done, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw Failure(kStreamReadError, path_, SystemErrorText(errno));
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

size_t InputFile::ReadNext(void* buffer, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t got = read(Descriptor(handle_), static_cast<char*>(buffer) + done, n - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw Failure(kStreamReadError, path_, SystemErrorText(errno));
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

// An output tree keeps folders and finished files open: the soft limit of open files is
// raised to the hard one, once.
void RaiseOpenFileLimit() {
  static const bool raised = [] {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return false;
    limit.rlim_cur = limit.rlim_max;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
  }();
  (void)raised;
}

std::optional<uint64_t> FreeSpaceFor(const std::string& path) {
  std::string at = path.empty() ? std::string(".") : path;
  for (;;) {
    struct statvfs info;
    if (statvfs(at.c_str(), &info) == 0) return uint64_t{info.f_bavail} * info.f_frsize;
    if ((errno != ENOENT && errno != ENOTDIR) || at == ".") return std::nullopt;
    // Up one level: "a/b/" gives "a", "/a" gives "/", "a" gives ".".
    while (at.size() > 1 && at.back() == '/') at.pop_back();
    const size_t slash = at.rfind('/');
    at = slash == std::string::npos ? std::string(".") : at.substr(0, slash == 0 ? 1 : slash);
  }
}

uint64_t AllocatedSizeOf(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  return uint64_t{static_cast<uint64_t>(info.st_blocks)} * 512;
}

size_t OpenFileLimit() {
  RaiseOpenFileLimit();
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  return static_cast<size_t>(limit.rlim_cur);
}

void ReserveOpenFiles(unsigned count) {
  RaiseOpenFileLimit();
  struct rlimit limit;
  if (count < 2 || getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t highest = std::min<rlim_t>(count, limit.rlim_cur) - 1;
  // A descriptor numbered `highest` grows the table to hold it; closed again at once.
  const int probe = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (probe < 0) return;
  const int high = fcntl(probe, F_DUPFD_CLOEXEC, static_cast<int>(highest));
  if (high >= 0) close(high);
  close(probe);
}

std::shared_ptr<const OutputFolder> OutputFolder::OpenRoot(const std::string& path) {
  RaiseOpenFileLimit();
  const std::string named = path.empty() ? std::string(".") : path;
  int fd = open(named.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    MakeFolderPath(named);
    fd = open(named.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (fd < 0) throw Failure(SystemErrorText(errno));
  return std::shared_ptr<const OutputFolder>(new OutputFolder(WithSeparator(path), fd));
}

std::shared_ptr<const OutputFolder> OutputFolder::OpenExistingRoot(const std::string& path) {
  const int fd = open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) return nullptr;
  if (fd < 0) throw Failure(SystemErrorText(errno));
  return std::shared_ptr<const OutputFolder>(new OutputFolder(WithSeparator(path), fd));
}

OutputFolder::~OutputFolder() { close(Descriptor(handle_)); }

// Names are made relative to the handle here: the path is only for messages.
bool OutputFolder::StillAtPath() const { return true; }

std::shared_ptr<const OutputFolder> OutputFolder::Child(const std::string& name) const {
  if (name.empty()) throw Failure(SystemErrorText(ENOENT));  // a doubled separator
  const int parent = Descriptor(handle_);
  int fd = OpenFolderNoFollow(parent, name.c_str());
  if (fd < 0 && errno == ENOENT) {
    // Made here or by another thread in between: either way it is opened without following.
    if (mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST) {
      FailFolder(parent, name, path_ + name, errno);
    }
    fd = OpenFolderNoFollow(parent, name.c_str());
  }
  if (fd < 0) FailFolder(parent, name, path_ + name, errno);
  return std::shared_ptr<const OutputFolder>(new OutputFolder(path_ + name + "/", fd));
}

std::shared_ptr<const OutputFolder> OutputFolder::Existing(const std::string& name) const {
  const int parent = Descriptor(handle_);
  const int fd = OpenFolderNoFollow(parent, name.c_str());
  if (fd < 0 && errno == ENOENT) return nullptr;
  if (fd < 0) FailFolder(parent, name, path_ + name, errno);
  return std::shared_ptr<const OutputFolder>(new OutputFolder(path_ + name + "/", fd));
}

std::shared_ptr<const OutputFolder> OutputFolder::Parent(const FileIdentity& above) const {
  const int fd = OpenFolderNoFollow(Descriptor(handle_), "..");
  if (fd < 0) return nullptr;
  std::string path = path_.substr(0, path_.size() - 1);
  path.erase(path.rfind('/') + 1);
  const std::shared_ptr<const OutputFolder> parent(new OutputFolder(path, fd));
  return parent->identity() == above ? parent : nullptr;
}

void OutputFolder::RemoveIfEmpty(const std::string& name) const {
  unlinkat(Descriptor(handle_), name.c_str(), AT_REMOVEDIR);  // a link or a full one stays
}

void OutputFolder::RemoveStaleTemporaryFiles() const {
  // Once per path, as the sweep by path was: a key per folder made would grow with every run
  // of a long-lived process (the window) and its folders' reused numbers would skip new ones.
  if (!FirstSweepOf(path_)) return;
  const int fd = openat(Descriptor(handle_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
  if (dir == nullptr) {
    if (fd >= 0) close(fd);
    return;
  }
  while (const dirent* entry = readdir(dir)) {
    struct stat info;
    if (IsStaleTemporaryFile(entry->d_name) &&
        fstatat(Descriptor(handle_), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode)) {
      unlinkat(Descriptor(handle_), entry->d_name, 0);
    }
  }
  closedir(dir);
}

FileIdentity OutputFolder::identity() const {
  struct stat info;
  if (fstat(Descriptor(handle_), &info) != 0) return {};
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

AtomicOutputFile::AtomicOutputFile(const std::string& final_path, ReadOnlyFiles read_only)
    : name_(final_path), handle_(-1), read_only_(read_only) {
  Open();
}

AtomicOutputFile::AtomicOutputFile(std::shared_ptr<const OutputFolder> folder,
                                   const std::string& name, ReadOnlyFiles read_only,
                                   std::optional<FileIdentity> keep)
    : folder_(std::move(folder)), folder_path_(folder_->path()), name_(name), keep_(keep),
      handle_(-1), read_only_(read_only) {
  Open();
}

// Let go of, the folder is no descriptor at all: nothing can be reached through it by mistake.
int AtomicOutputFile::Folder() const {
  if (released_) return -1;
  return folder_ ? Descriptor(folder_->handle_) : AT_FDCWD;
}

std::string AtomicOutputFile::FinalPath() const { return folder_path_ + name_; }

// The temporary name relative to Folder() as a path for the registry of temporary files.
std::string AtomicOutputFile::TemporaryPath() const { return folder_path_ + temp_name_; }

void AtomicOutputFile::FailCreate(int code) const { platform::FailCreate(FinalPath(), code); }

void AtomicOutputFile::Open() {
  const std::string prefix = folder_ ? std::string() : FolderOf(name_);
  if (folder_) {
    folder_->RemoveStaleTemporaryFiles();
  } else {
    RemoveStaleTemporaryFiles(prefix);
  }
  if (folder_ && CanLinkUnnamedFiles() && !unnamed_files_refused.load()) {
    // Unnamed: nothing of it is left whenever the process ends.
    const int fd = openat(Folder(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      handle_ = fd, open_ = true;
      return;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) FailCreate(errno);
    unnamed_files_refused = true;
  }
  for (;;) {
    // Made and registered in one step, so an interrupt finds it whatever the moment.
    const TemporaryFileStep step;
    std::string name = NewTemporaryPath(prefix);
    const int fd = openat(Folder(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      temp_name_ = std::move(name);
      RegisterTemporaryFile(TemporaryPath());
      handle_ = fd, open_ = true;
      return;
    }
    if (errno != EEXIST) FailCreate(errno);  // EEXIST: a leftover of an earlier process
  }
}

AtomicOutputFile::~AtomicOutputFile() {
  if (open_) close(Descriptor(handle_));
  if (placed_ || temp_name_.empty()) return;
  const TemporaryFileStep step;
  unlinkat(Folder(), temp_name_.c_str(), 0);
  UnregisterTemporaryFile(TemporaryPath());
}

void AtomicOutputFile::Write(const void* data, size_t n) {
  const char* bytes = static_cast<const char*>(data);
  const int fd = Descriptor(handle_);
  if (zero_block_ == 0) {
    WriteAll(fd, bytes, n, -1, FinalPath());
    length_ += n;
    return;
  }
  // Only bytes in blocks that hold more than zeros are written, where they belong: a block of
  // zeros is never written (also when its zeros come in several writes), so it stays a hole;
  // the zeros before the first other byte of a block need no write either (the file reads as
  // zeros wherever nothing was written).
  const char* run = nullptr;  // the bytes to write next, from run_at on
  uint64_t run_at = 0;
  const auto write_run = [&](const char* run_end) {
    WriteAll(fd, run, static_cast<size_t>(run_end - run), static_cast<int64_t>(run_at), FinalPath());
    written_end_ = run_at + static_cast<uint64_t>(run_end - run);
    run = nullptr;
  };
  const char* end = bytes + n;
  while (bytes < end) {
    const size_t into = static_cast<size_t>(length_ % zero_block_);
    const size_t step = std::min<size_t>(static_cast<size_t>(end - bytes), zero_block_ - into);
    if (into == 0) block_zeros_ = true;
    block_zeros_ = block_zeros_ && AllZero(bytes, step);
    if (!block_zeros_ && !run) run = bytes, run_at = length_;
    if (block_zeros_ && run) write_run(bytes);
    bytes += step, length_ += step;
  }
  if (run) write_run(end);
}

void AtomicOutputFile::SkipZeroBlocks() {
  struct stat info;
  zero_block_ = fstat(Descriptor(handle_), &info) == 0 && info.st_blksize > 0
                    ? static_cast<size_t>(info.st_blksize)
                    : 4096;
}

uint64_t AtomicOutputFile::CopyFrom(const InputFile& from, uint64_t offset, uint64_t count) {
  if (zero_block_ != 0 || copy_refused.load()) return 0;
  uint64_t done = 0;
  while (done < count) {
    loff_t at = static_cast<loff_t>(offset + done);
    const ssize_t got = copy_file_range(Descriptor(from.handle_), &at, Descriptor(handle_),
                                        nullptr, static_cast<size_t>(count - done), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
      throw Failure(kStreamWriteError, FinalPath(), SystemErrorText(errno));
    if (got < 0) {
      // Not between these files (or a read that fails, which the caller's own reading then
      // reports as such): the caller writes the rest itself; where the system has no such
      // copy at all, from now on.
      if (errno == ENOSYS || errno == EOPNOTSUPP) copy_refused = true;
      break;
    }
    if (got == 0) break;  // the end of `from`
    done += static_cast<uint64_t>(got);
  }
  length_ += done;
  return done;
}

void AtomicOutputFile::Rewind() {
  if (ftruncate(Descriptor(handle_), 0) != 0 || lseek(Descriptor(handle_), 0, SEEK_SET) != 0) {
    throw Failure(kStreamWriteError, FinalPath(), SystemErrorText(errno));
  }
  length_ = written_end_ = 0;
  block_zeros_ = true;
}

void AtomicOutputFile::Finish(bool keep_handle) {
  // A file that ends in skipped zeros is given its length.
  if (open_ && zero_block_ != 0 && written_end_ < length_) {
    if (ftruncate(Descriptor(handle_), static_cast<off_t>(length_)) != 0)
      throw Failure(kStreamWriteError, FinalPath(), SystemErrorText(errno));
    written_end_ = length_;
  }
  if (temp_name_.empty() && keep_handle) return;  // unnamed: Place links it into place
  if (temp_name_.empty()) {
    for (;;) {
      const TemporaryFileStep step;
      std::string name = NewTemporaryPath("");
      if (LinkUnnamed(Descriptor(handle_), Folder(), name)) {
        temp_name_ = std::move(name);
        RegisterTemporaryFile(TemporaryPath());
        break;
      }
      if (errno != EEXIST) FailCreate(errno);
    }
  }
  CloseFile();
}

void AtomicOutputFile::CloseFile() {
  if (!open_) return;
  open_ = false;
  if (close(Descriptor(handle_)) != 0) {
    throw Failure(kStreamWriteError, FinalPath(), SystemErrorText(errno));
  }
}

void AtomicOutputFile::Place() {
  if (placed_ || PlaceIfNew()) return;
  CheckExistingName();
  if (temp_name_.empty()) Finish(false);  // linkat never replaces: renamed over instead
  {
    const TemporaryFileStep step;
    if (renameat(Folder(), temp_name_.c_str(), Folder(), name_.c_str()) != 0) FailCreate(errno);
    UnregisterTemporaryFile(TemporaryPath());
    placed_ = true;
  }
  CloseFile();
}

bool AtomicOutputFile::PlaceIfNew() {
  if (temp_name_.empty()) {
    if (!LinkUnnamed(Descriptor(handle_), Folder(), name_)) {
      if (errno != EEXIST) FailCreate(errno);
      return false;
    }
  } else {
    const TemporaryFileStep step;
    if (!RenameNoReplace(Folder(), temp_name_, name_)) {
      if (errno != EEXIST) FailCreate(errno);
      return false;
    }
    UnregisterTemporaryFile(TemporaryPath());
  }
  placed_ = placed_new_ = true;
  CloseFile();
  return true;
}

void AtomicOutputFile::Remove() {
  if (placed_new_) unlinkat(Folder(), name_.c_str(), 0);
}

// Whether the final name `name` in `folder` may be replaced, and whether anything has it: no
// folder, a file with a write permission bit (whoever we are, root included) unless read-only
// files are to be replaced, not the file to keep. A link is replaced itself.
bool CheckNameAt(int folder, const std::string& name, const std::string& final_path,
                 ReadOnlyFiles read_only, const std::optional<FileIdentity>& keep) {
  struct stat info;
  if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISDIR(info.st_mode)) FailCreate(final_path, EISDIR);
  if (S_ISLNK(info.st_mode)) return true;
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 && read_only == ReadOnlyFiles::kKept) {
    FailCreate(final_path, EACCES);
  }
  const FileIdentity existing{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  if (keep && *keep == existing) {
    throw Failure(CannotCreateFileMessage(AbsolutePath(final_path), kIsTheArchiveReason));
  }
  return true;
}

void AtomicOutputFile::CheckExistingName() const {
  CheckNameAt(Folder(), name_, FinalPath(), read_only_, keep_);
}

bool OutputFolder::CheckNewFile(const std::string& name, ReadOnlyFiles read_only,
                                const std::optional<FileIdentity>& keep) const {
  // The run makes its file here before it looks at the name.
  try {
    CheckWritable();
  } catch (const Failure& failure) {
    throw Failure(CannotCreateFileMessage(AbsolutePath(path_ + name), failure.what()));
  }
  return CheckNameAt(Descriptor(handle_), name, path_ + name, read_only, keep);
}

// The effective user's rights, as the making of a name would meet them.
void OutputFolder::CheckWritable() const {
  if (faccessat(Descriptor(handle_), ".", W_OK | X_OK, AT_EACCESS) != 0) {
    throw Failure(SystemErrorText(errno));
  }
}

void AtomicOutputFile::Commit() {
  Finish(true);
  Place();
}

ScratchFile::ScratchFile(const std::string& path) : path_(path), handle_(-1) {
  // Made and registered in one step: an interrupt removes it whatever the moment.
  const TemporaryFileStep step;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) FailCreate(path, errno);
  RegisterTemporaryFile(path_);
  handle_ = fd;
}

ScratchFile::~ScratchFile() {
  close(Descriptor(handle_));
  const TemporaryFileStep step;
  unlink(path_.c_str());
  UnregisterTemporaryFile(path_);
}

void ScratchFile::WriteAt(uint64_t pos, const void* data, size_t n) {
  const char* bytes = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t put = pwrite(Descriptor(handle_), bytes, n, static_cast<off_t>(pos));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) throw Failure(kStreamWriteError, path_, SystemErrorText(put < 0 ? errno : ENOSPC));
    bytes += put, pos += static_cast<uint64_t>(put), n -= static_cast<size_t>(put);
  }
}

void ScratchFile::ReadAt(uint64_t pos, void* buffer, size_t n) const {
  char* bytes = static_cast<char*>(buffer);
  while (n > 0) {
    const ssize_t got = pread(Descriptor(handle_), bytes, n, static_cast<off_t>(pos));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw Failure(kStreamReadError, path_, SystemErrorText(errno));
    if (got == 0) throw Failure(kStreamReadError, path_, "the file ends first");
    bytes += got, pos += static_cast<uint64_t>(got), n -= static_cast<size_t>(got);
  }
}

}  // namespace zond::platform
