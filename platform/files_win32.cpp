// The file system on Windows: the wide ...W functions over the program's UTF-8 paths (text
// that is not UTF-8 through the system's code page), the \\?\ form for paths too long for
// the plain one, positioned reads through ReadFile with an OVERLAPPED offset, texts by
// FormatMessageW.
#include "platform/files.h"

#include <windows.h>

#include <atomic>
#include <optional>
#include <vector>

#include "platform/failure.h"
#include "platform/temporary_files.h"
#include "platform/wide_text.h"

namespace zond::platform {
namespace {

HANDLE Handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
intptr_t Stored(HANDLE handle) { return reinterpret_cast<intptr_t>(handle); }

constexpr DWORD kMaxChunk = 1u << 30;  // one ReadFile/WriteFile call moves at most this

// The position of a positioned ReadFile/WriteFile.
OVERLAPPED At(uint64_t pos) {
  OVERLAPPED where = {};
  where.Offset = static_cast<DWORD>(pos);
  where.OffsetHigh = static_cast<DWORD>(pos >> 32);
  return where;
}

// The folder part of a path, with its trailing separator ("" for a bare name).
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

[[noreturn]] void FailCreate(const std::string& final_path, DWORD code) {
  throw Failure(CannotCreateFileMessage(AbsolutePath(final_path),
                                        SystemErrorText(static_cast<int>(code))));
}

// MoveFileEx does not replace a read-only file: the attribute goes first, and comes back
// when the move fails after all.
bool MoveOver(const std::string& from_path, const std::string& to_path) {
  const std::wstring from = WidePath(from_path), to = WidePath(to_path);
  const DWORD attributes = GetFileAttributesW(to.c_str());
  const bool read_only =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
  if (read_only) SetFileAttributesW(to.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  const DWORD code = GetLastError();
  if (read_only) SetFileAttributesW(to.c_str(), attributes);
  SetLastError(code);
  return false;
}

// The identity of the file that handle is open on.
std::optional<FileIdentity> IdentityOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// The identity of the file at path, opened for no access at all (so that a file held without
// sharing, such as the open archive, can be asked too). `flags`: FILE_FLAG_OPEN_REPARSE_POINT
// to ask a link itself.
std::optional<FileIdentity> IdentityAt(const std::string& path, DWORD flags) {
  const HANDLE handle =
      CreateFileW(WidePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileIdentity> identity = IdentityOfHandle(handle);
  CloseHandle(handle);
  return identity;
}

// Makes path and the folders above it (links followed: the path is the user's).
void MakeFolderPath(const std::string& path) {
  if (CreateDirectoryW(WidePath(path).c_str(), nullptr) || GetLastError() != ERROR_PATH_NOT_FOUND) return;
  std::string parent = path;
  while (!parent.empty() && (parent.back() == '\\' || parent.back() == '/')) parent.pop_back();
  const size_t slash = parent.find_last_of("\\/");
  if (slash == std::string::npos || slash == 0) return;
  MakeFolderPath(parent.substr(0, slash));
  CreateDirectoryW(WidePath(path).c_str(), nullptr);
}

}  // namespace

char PathSeparator() { return '\\'; }
bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

std::string AbsolutePath(const std::string& path) { return WideToUtf8(FullWidePath(Utf8ToWide(path))); }

std::string ExecutableFolder() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return AbsolutePath(".\\");
    if (n < buffer.size()) return FolderOf(WideToUtf8(std::wstring_view(buffer.data(), n)));
    buffer.resize(buffer.size() * 2);
  }
}

std::string LastSystemErrorText() { return SystemErrorText(static_cast<int>(GetLastError())); }

std::string SystemErrorText(int code) {
  wchar_t buffer[1024];
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, static_cast<DWORD>(code), 0, buffer, 1024, nullptr);
  if (n == 0) return "System error " + std::to_string(static_cast<DWORD>(code));
  return CleanSystemText(WideToUtf8(std::wstring_view(buffer, n)));
}

std::string NothingThereText() { return SystemErrorText(ERROR_PATH_NOT_FOUND); }

// Handles are not numbered from a table that must grow: nothing to reserve.
void ReserveOpenFiles(unsigned) {}

bool FolderExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool MakeFolder(const std::string& path) {
  CreateDirectoryW(WidePath(path).c_str(), nullptr);
  return FolderExists(path);
}

std::string MakeFolderOrReason(const std::string& path) {
  if (CreateDirectoryW(WidePath(path).c_str(), nullptr)) return {};
  const DWORD code = GetLastError();
  if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
    return FolderExists(path) ? std::string() : SystemErrorText(ERROR_DIRECTORY);
  return SystemErrorText(static_cast<int>(code));
}

PathKind KindOfPath(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kNothing;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::kFolder;
  return attributes & FILE_ATTRIBUTE_READONLY ? PathKind::kReadOnlyFile : PathKind::kFile;
}

// An existing read-only final file is replaced only when asked; a folder is no file.
void CheckReplaceable(const std::string& final_path, ReadOnlyFiles read_only) {
  const PathKind kind = KindOfPath(final_path);
  if (kind == PathKind::kFolder ||
      (kind == PathKind::kReadOnlyFile && read_only == ReadOnlyFiles::kKept)) {
    FailCreate(final_path, ERROR_ACCESS_DENIED);
  }
}

void CheckCreatable(const std::string& final_path, ReadOnlyFiles read_only) {
  const std::string folder = FolderOf(final_path);
  const DWORD attributes = GetFileAttributesW(WidePath(folder.empty() ? "." : folder).c_str());
  // A file made in a missing folder, or below a file, fails so.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    FailCreate(final_path, ERROR_PATH_NOT_FOUND);
  CheckReplaceable(final_path, read_only);
}

std::optional<uint64_t> FreeSpaceFor(const std::string& path) {
  std::string at = AbsolutePath(path.empty() ? std::string(".") : path);
  for (;;) {
    ULARGE_INTEGER available;
    if (GetDiskFreeSpaceExW(WidePath(at).c_str(), &available, nullptr, nullptr))
      return uint64_t{available.QuadPart};
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND && code != ERROR_DIRECTORY)
      return std::nullopt;
    while (!at.empty() && IsPathSeparator(at.back())) at.pop_back();
    const size_t separator = at.find_last_of("\\/");
    if (separator == std::string::npos || separator < 2) return std::nullopt;
    at.erase(separator + 1);
  }
}

uint64_t AllocatedSizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
    return 0;
  }
  return (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

// Handles have no per-process limit worth the name (about 16 million).
size_t OpenFileLimit() { return size_t{1} << 16; }

bool RemoveFile(const std::string& path) {
  if (DeleteFileW(WidePath(path).c_str())) return true;
  const DWORD code = GetLastError();
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

void RemoveEmptyFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
      !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    RemoveDirectoryW(WidePath(path).c_str());
  }
}

InputFile::InputFile(const std::string& path, Sharing sharing) : path_(path), handle_(0) {
  const DWORD share = sharing == Sharing::kReadOnly ? FILE_SHARE_READ : 0;
  const HANDLE handle = CreateFileW(WidePath(path).c_str(), GENERIC_READ, share, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    throw Failure(CannotOpenFileMessage(AbsolutePath(path), SystemErrorText(static_cast<int>(code))));
  }
  handle_ = Stored(handle);
}

InputFile::~InputFile() { CloseHandle(Handle(handle_)); }

uint64_t InputFile::Size() const {
  // A pipe or a console has no size to ask for: GetFileSizeEx would fail on it.
  if (GetFileType(Handle(handle_)) != FILE_TYPE_DISK) return 0;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(Handle(handle_), &size))
    throw Failure(kStreamReadError, path_, LastSystemErrorText());
  return static_cast<uint64_t>(size.QuadPart);
}

size_t InputFile::ReadAt(uint64_t pos, void* buffer, size_t n) const {
  size_t done = 0;
  while (done < n) {
    const uint64_t at = pos + done;
    // Each call names its own offset, so threads never share a read position.
    OVERLAPPED where = At(at);
    const DWORD want = n - done < kMaxChunk ? static_cast<DWORD>(n - done) : kMaxChunk;
    DWORD got = 0;
    if (!ReadFile(Handle(handle_), static_cast<char*>(buffer) + done, want, &got, &where)) {
      const DWORD code = GetLastError();
      if (code == ERROR_HANDLE_EOF) break;
      throw Failure(kStreamReadError, path_, SystemErrorText(static_cast<int>(code)));
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

size_t InputFile::ReadNext(void* buffer, size_t n) {
  size_t done = 0;
  while (done < n) {
    const DWORD want = n - done < kMaxChunk ? static_cast<DWORD>(n - done) : kMaxChunk;
    DWORD got = 0;
    if (!ReadFile(Handle(handle_), static_cast<char*>(buffer) + done, want, &got, nullptr)) {
      // The writer of a pipe closing its end is the pipe's end of file.
      const DWORD code = GetLastError();
      if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) break;
      throw Failure(kStreamReadError, path_, SystemErrorText(static_cast<int>(code)));
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

std::optional<FileIdentity> IdentityOf(const std::string& path) { return IdentityAt(path, 0); }

std::shared_ptr<const OutputFolder> OutputFolder::OpenRoot(const std::string& path) {
  std::string shown = path;
  if (!shown.empty() && !IsPathSeparator(shown.back())) shown += '\\';
  if (!path.empty()) {
    if (!FolderExists(path)) MakeFolderPath(path);
    const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) throw Failure(LastSystemErrorText());
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) throw Failure(SystemErrorText(ERROR_DIRECTORY));
  }
  const std::optional<FileIdentity> found = IdentityAt(path.empty() ? "." : path, 0);
  if (!found) throw Failure(LastSystemErrorText());
  return std::shared_ptr<const OutputFolder>(new OutputFolder(shown, 0, *found));
}

std::shared_ptr<const OutputFolder> OutputFolder::OpenExistingRoot(const std::string& path) {
  if (path.empty()) return OpenRoot(path);
  const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return nullptr;
    throw Failure(SystemErrorText(static_cast<int>(code)));
  }
  return OpenRoot(path);  // a folder there is only opened; anything else fails as there
}

OutputFolder::~OutputFolder() = default;

// Windows has no folder handles to make files relative to: each step checks the folder's
// attributes, and a reparse point (a junction or a symbolic link) is refused. Each folder
// keeps the identity it had when found (volume and file index: not reused while the volume
// lives), and before anything is made or removed there its path must still lead to it
// (StillAtPath): a folder moved away and another put in its place, or a link, fails the step
// instead of leading it elsewhere. No handle is held, so that the run's own removal of a
// folder takes effect at once.
bool OutputFolder::StillAtPath() const { return IdentityAt(path_.empty() ? "." : path_, 0) == found_; }

// The folder at path that a step has just found, with its identity, or the step fails.
std::shared_ptr<const OutputFolder> HeldFolder(const std::string& path) {
  const std::optional<FileIdentity> found = IdentityAt(path, FILE_FLAG_OPEN_REPARSE_POINT);
  if (!found) throw Failure(LastSystemErrorText());
  return std::shared_ptr<const OutputFolder>(new OutputFolder(path + "\\", 0, *found));
}
std::shared_ptr<const OutputFolder> OutputFolder::Child(const std::string& name) const {
  // An empty name (a doubled separator) is no folder; a file in the way is what Windows
  // reports for a path through it.
  if (name.empty()) throw Failure(SystemErrorText(ERROR_PATH_NOT_FOUND));
  if (!StillAtPath()) throw Failure(kFolderReplacedReason);
  const std::string path = path_ + name;
  DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (!CreateDirectoryW(WidePath(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      throw Failure(LastSystemErrorText());
    }
    attributes = GetFileAttributesW(WidePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) throw Failure(LastSystemErrorText());
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    throw Failure("\"" + path + "\" is a junction or symbolic link");
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) throw Failure(SystemErrorText(ERROR_PATH_NOT_FOUND));
  return HeldFolder(path);
}

std::shared_ptr<const OutputFolder> OutputFolder::Existing(const std::string& name) const {
  if (name.empty()) throw Failure(SystemErrorText(ERROR_PATH_NOT_FOUND));
  if (!StillAtPath()) throw Failure(kFolderReplacedReason);
  const std::string path = path_ + name;
  const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return nullptr;
    throw Failure(SystemErrorText(static_cast<int>(code)));
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    throw Failure("\"" + path + "\" is a junction or symbolic link");
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) throw Failure(SystemErrorText(ERROR_PATH_NOT_FOUND));
  return HeldFolder(path);
}

// Without folder handles the folder above is its path less the last part, when that still
// names the folder it was.
std::shared_ptr<const OutputFolder> OutputFolder::Parent(const FileIdentity& above) const {
  std::string path = path_.substr(0, path_.size() - 1);
  const size_t separator = path.find_last_of("\\/");
  path.erase(separator == std::string::npos ? 0 : separator + 1);
  const std::optional<FileIdentity> found = IdentityAt(path.empty() ? "." : path, FILE_FLAG_OPEN_REPARSE_POINT);
  if (found != above) return nullptr;
  return std::shared_ptr<const OutputFolder>(new OutputFolder(path, 0, *found));
}

void OutputFolder::RemoveIfEmpty(const std::string& name) const {
  if (!StillAtPath()) return;  // what is there now is not the run's
  const std::string path = path_ + name;
  const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
      !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return;
  }
  RemoveDirectoryW(WidePath(path).c_str());  // only an empty one goes
}

void OutputFolder::RemoveStaleTemporaryFiles() const {
  if (StillAtPath()) platform::RemoveStaleTemporaryFiles(path_);
}

FileIdentity OutputFolder::identity() const { return found_; }

AtomicOutputFile::AtomicOutputFile(const std::string& final_path, ReadOnlyFiles read_only)
    : name_(final_path), handle_(0), read_only_(read_only) {
  Open();
}

AtomicOutputFile::AtomicOutputFile(std::shared_ptr<const OutputFolder> folder,
                                   const std::string& name, ReadOnlyFiles read_only,
                                   std::optional<FileIdentity> keep)
    : folder_(std::move(folder)), folder_path_(folder_->path()), name_(name), keep_(keep),
      handle_(0), read_only_(read_only) {
  Open();
}

std::string AtomicOutputFile::FinalPath() const { return folder_path_ + name_; }

// Here the temporary name is a whole path already.
std::string AtomicOutputFile::TemporaryPath() const { return temp_name_; }

void AtomicOutputFile::FailCreate(int code) const {
  platform::FailCreate(FinalPath(), static_cast<DWORD>(code));
}

void AtomicOutputFile::Open() {
  if (folder_ && !folder_->StillAtPath()) {
    throw Failure(CannotCreateFileMessage(AbsolutePath(FinalPath()), kFolderReplacedReason));
  }
  const std::string folder = folder_ ? folder_->path() : FolderOf(name_);
  RemoveStaleTemporaryFiles(folder);
  for (;;) {
    // Made and registered in one step, so an interrupt finds it whatever the moment; shared
    // for deletion, so that its removal then takes effect once the process has closed it.
    const TemporaryFileStep step;
    std::string path = NewTemporaryPath(folder);
    const HANDLE handle = CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      temp_name_ = std::move(path);
      RegisterTemporaryFile(temp_name_);
      handle_ = Stored(handle), open_ = true;
      return;
    }
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) FailCreate(static_cast<int>(code));
  }
}

AtomicOutputFile::~AtomicOutputFile() {
  if (open_) CloseHandle(Handle(handle_));
  if (placed_ || temp_name_.empty()) return;
  const TemporaryFileStep step;
  DeleteFileW(WidePath(temp_name_).c_str());
  UnregisterTemporaryFile(temp_name_);
}

void AtomicOutputFile::Write(const void* data, size_t n) {
  const char* bytes = static_cast<const char*>(data);
  while (n > 0) {
    const DWORD want = n < kMaxChunk ? static_cast<DWORD>(n) : kMaxChunk;
    DWORD put = 0;
    const BOOL wrote = WriteFile(Handle(handle_), bytes, want, &put, nullptr);
    if (!wrote || put == 0) {
      // ERROR_DISK_FULL and every other error; a write of nothing is a full disk too.
      const DWORD code = wrote ? ERROR_DISK_FULL : GetLastError();
      throw Failure(kStreamWriteError, FinalPath(), SystemErrorText(static_cast<int>(code)));
    }
    bytes += put;
    n -= put;
  }
}

// Every byte is written here: a sparse file would need the file system's sparse attribute.
void AtomicOutputFile::SkipZeroBlocks() {}

// Not copied inside the system: the caller writes every byte.
uint64_t AtomicOutputFile::CopyFrom(const InputFile&, uint64_t, uint64_t) { return 0; }

void AtomicOutputFile::Rewind() {
  const HANDLE handle = Handle(handle_);
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) {
    throw Failure(kStreamWriteError, FinalPath(), LastSystemErrorText());
  }
}

void AtomicOutputFile::CloseFile() {
  if (!open_) return;
  open_ = false;
  if (!CloseHandle(Handle(handle_))) {
    throw Failure(kStreamWriteError, FinalPath(), LastSystemErrorText());
  }
}

// Every file here has a temporary name: finishing closes it.
void AtomicOutputFile::Finish(bool /*keep_handle*/) { CloseFile(); }

// An existing final name may be replaced: no folder, not read-only unless read-only files
// are to be replaced, not the file to keep. A link is replaced itself.
// Whether the final name at `path` may be replaced, and whether anything has it (a reparse
// point is replaced itself).
bool CheckNameAt(const std::string& path, ReadOnlyFiles read_only,
                 const std::optional<FileIdentity>& keep) {
  const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      ((attributes & FILE_ATTRIBUTE_READONLY) && read_only == ReadOnlyFiles::kKept)) {
    FailCreate(path, ERROR_ACCESS_DENIED);
  }
  if (keep && IdentityAt(path, FILE_FLAG_OPEN_REPARSE_POINT) == keep) {
    throw Failure(CannotCreateFileMessage(AbsolutePath(path), kIsTheArchiveReason));
  }
  return true;
}

void AtomicOutputFile::CheckExistingName() const { CheckNameAt(FinalPath(), read_only_, keep_); }

bool OutputFolder::CheckNewFile(const std::string& name, ReadOnlyFiles read_only,
                                const std::optional<FileIdentity>& keep) const {
  return CheckNameAt(path_ + name, read_only, keep);
}

// A folder's rights are an access list that only a write shows truly: nothing is checked here.
void OutputFolder::CheckWritable() const {}

bool AtomicOutputFile::PlaceIfNew() {
  CloseFile();
  const TemporaryFileStep step;
  if (MoveFileExW(WidePath(temp_name_).c_str(), WidePath(FinalPath()).c_str(), 0)) {
    UnregisterTemporaryFile(temp_name_);
    placed_ = placed_new_ = true;
    return true;
  }
  const DWORD code = GetLastError();
  if (code != ERROR_ALREADY_EXISTS && code != ERROR_FILE_EXISTS) FailCreate(static_cast<int>(code));
  return false;
}

void AtomicOutputFile::Remove() {
  if (placed_new_) DeleteFileW(WidePath(FinalPath()).c_str());
}

void AtomicOutputFile::Place() {
  if (placed_) return;
  CloseFile();
  CheckExistingName();
  const TemporaryFileStep step;
  if (!MoveOver(temp_name_, FinalPath())) FailCreate(static_cast<int>(GetLastError()));
  UnregisterTemporaryFile(temp_name_);
  placed_ = true;
}

void AtomicOutputFile::Commit() {
  Finish(true);
  Place();
}

ScratchFile::ScratchFile(const std::string& path) : path_(path), handle_(0) {
  // Made and registered in one step: an interrupt removes it whatever the moment (shared for
  // deletion, so that the removal takes effect once the ending process has closed it).
  const TemporaryFileStep step;
  const HANDLE handle = CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (handle == INVALID_HANDLE_VALUE) FailCreate(path, GetLastError());
  RegisterTemporaryFile(path_);
  handle_ = Stored(handle);
}

ScratchFile::~ScratchFile() {
  CloseHandle(Handle(handle_));
  const TemporaryFileStep step;
  DeleteFileW(WidePath(path_).c_str());
  UnregisterTemporaryFile(path_);
}

void ScratchFile::WriteAt(uint64_t pos, const void* data, size_t n) {
  const char* bytes = static_cast<const char*>(data);
  while (n > 0) {
    OVERLAPPED where = At(pos);
    const DWORD want = n < kMaxChunk ? static_cast<DWORD>(n) : kMaxChunk;
    DWORD put = 0;
    const BOOL wrote = WriteFile(Handle(handle_), bytes, want, &put, &where);
    if (!wrote || put == 0) {
      const DWORD code = wrote ? ERROR_DISK_FULL : GetLastError();
      throw Failure(kStreamWriteError, path_, SystemErrorText(static_cast<int>(code)));
    }
    bytes += put, pos += put, n -= put;
  }
}

void ScratchFile::ReadAt(uint64_t pos, void* buffer, size_t n) const {
  char* bytes = static_cast<char*>(buffer);
  while (n > 0) {
    OVERLAPPED where = At(pos);
    const DWORD want = n < kMaxChunk ? static_cast<DWORD>(n) : kMaxChunk;
    DWORD got = 0;
    if (!ReadFile(Handle(handle_), bytes, want, &got, &where) || got == 0) {
      throw Failure(kStreamReadError, path_, LastSystemErrorText());
    }
    bytes += got, pos += got, n -= got;
  }
}

}  // namespace zond::platform
