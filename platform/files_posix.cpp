// The file system on POSIX systems (Linux): open/pread/rename, errno texts by strerror.
#include "platform/files.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/failure.h"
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

InputFile::InputFile(const std::string& path, Sharing) : path_(path), handle_(-1) {
  // POSIX has no sharing modes; both kinds are plain read-only opens.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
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

AtomicOutputFile::AtomicOutputFile(const std::string& final_path, ReadOnlyFiles read_only)
    : final_path_(final_path), handle_(-1), read_only_(read_only) {
  CheckReplaceable(final_path, read_only_);
  const std::string folder = FolderOf(final_path);
  RemoveStaleTemporaryFiles(folder);
  for (;;) {
    // Made and registered in one step, so an interrupt finds it whatever the moment.
    const TemporaryFileStep step;
    temp_path_ = NewTemporaryPath(folder);
    const int fd = open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      RegisterTemporaryFile(temp_path_);
      handle_ = fd;
      return;
    }
    if (errno != EEXIST) FailCreate(final_path, errno);  // a leftover of an earlier process
  }
}

AtomicOutputFile::~AtomicOutputFile() {
  if (handle_ >= 0) close(Descriptor(handle_));
  if (committed_) return;
  const TemporaryFileStep step;
  unlink(temp_path_.c_str());
  UnregisterTemporaryFile(temp_path_);
}

void AtomicOutputFile::Write(const void* data, size_t n) {
  const char* bytes = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t put = write(Descriptor(handle_), bytes, n);
    if (put < 0 && errno == EINTR) continue;
    // ENOSPC and every other error; a write of nothing is a full disk too.
    if (put <= 0) throw Failure(kStreamWriteError, final_path_, SystemErrorText(put < 0 ? errno : ENOSPC));
    bytes += put;
    n -= static_cast<size_t>(put);
  }
}

void AtomicOutputFile::Rewind() {
  const int fd = Descriptor(handle_);
  if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0)
    throw Failure(kStreamWriteError, final_path_, SystemErrorText(errno));
}

void AtomicOutputFile::Close() {
  if (handle_ < 0) return;
  const int fd = Descriptor(handle_);
  handle_ = -1;
  if (close(fd) != 0) throw Failure(kStreamWriteError, final_path_, SystemErrorText(errno));
}

bool AtomicOutputFile::CommitIfNew() {
  Close();
  CheckReplaceable(final_path_, read_only_);
  const TemporaryFileStep step;
  if (renameat2(AT_FDCWD, temp_path_.c_str(), AT_FDCWD, final_path_.c_str(), RENAME_NOREPLACE) == 0) {
    UnregisterTemporaryFile(temp_path_);
    committed_ = true;
    return true;
  }
  // EEXIST: the name is taken; EINVAL or ENOSYS: the file system cannot rename without replacing.
  if (errno == EEXIST || errno == EINVAL || errno == ENOSYS) return false;
  FailCreate(final_path_, errno);
}

void AtomicOutputFile::Commit() {
  Close();
  CheckReplaceable(final_path_, read_only_);
  const TemporaryFileStep step;
  if (rename(temp_path_.c_str(), final_path_.c_str()) != 0) FailCreate(final_path_, errno);
  UnregisterTemporaryFile(temp_path_);
  committed_ = true;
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
