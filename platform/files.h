// The file system, behind one small interface: files_posix.cpp on Linux, files_win32.cpp on
// Windows (ANSI ...A functions, 8-bit paths as they stand). The core never includes an OS
// header. Every object here owns its handle and releases it in its destructor.
//
// Thread safety: InputFile::ReadAt may be called from several threads at once (positioned
// reads, no shared read position). Other objects belong to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zond::platform {

// The path separator of this system: '\\' on Windows, '/' elsewhere.
char PathSeparator();
// True for the characters that separate folders here ('\\' and '/' on Windows, '/' elsewhere).
bool IsPathSeparator(char c);

// The absolute form of path against the current folder (no check that it exists).
std::string AbsolutePath(const std::string& path);
// The folder of the running executable, with a trailing separator.
std::string ExecutableFolder();

// The system's text for its last error / for error code `code` (errno or GetLastError),
// cleaned by CleanSystemText.
std::string LastSystemErrorText();
std::string SystemErrorText(int code);

// True when the path exists and is a folder.
bool FolderExists(const std::string& path);
// Makes one folder (one level, default attributes). True when it was made or a folder of
// that name exists now (another thread may have made it first).
bool MakeFolder(const std::string& path);
// MakeFolder, saying why not: "" when a folder of that name exists afterwards, else the
// system's reason (for a file of that name, the system's "not a folder" text).
std::string MakeFolderOrReason(const std::string& path);
// Removes a file; true when it is gone.
bool RemoveFile(const std::string& path);

// What a new output file at `path` would find there now (a link is followed). A read-only
// file has no write permission bit (POSIX) or the read-only attribute (Windows).
enum class PathKind { kNothing, kFile, kReadOnlyFile, kFolder };
PathKind KindOfPath(const std::string& path);

// Whether an output file may take the name of an existing read-only file. Replaced: the
// rename gives the name to the new file; the old file's bytes are not written to.
enum class ReadOnlyFiles { kKept, kReplaced };
// Fails with "Cannot create file "%s". %s" when a folder or a kept read-only file has that
// name, as AtomicOutputFile does.
void CheckReplaceable(const std::string& path, ReadOnlyFiles read_only);

// A file opened for reading with positioned reads and 64-bit positions.
class InputFile {
 public:
  enum class Sharing {
    kExclusive,  // no other opener may read or write it while it is open (an archive)
    kReadOnly,   // others may read it but not write it (the name base)
  };
  // Fails with "Cannot open file "%s". %s".
  InputFile(const std::string& path, Sharing sharing);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // The file's size now (it may change while the file is open); 0 for a pipe or a device.
  uint64_t Size() const;
  // Reads up to n bytes at position pos; returns the number read, less than n only at the
  // end of the file. Fails with "Stream read error" on an I/O error (and on a pipe).
  size_t ReadAt(uint64_t pos, void* buffer, size_t n) const;
  // Reads up to n bytes from the file's own position on, which it moves: works on pipes too.
  // Returns the number read, less than n only at the end. One thread at a time, and not
  // mixed with ReadAt. Fails with "Stream read error" on an I/O error.
  size_t ReadNext(void* buffer, size_t n);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  intptr_t handle_;
};

// Reads the whole file in one piece, opened so that others may read but not write it; a
// pipe (a FIFO, /dev/stdin, a shell's <(...)) is read to its end like a file.
// Fails with "Cannot open file "%s". %s", or "Stream read error".
std::string ReadWholeFile(const std::string& path);


// A new file written under a temporary name in its final folder and renamed over the final
// name by Commit() (replacing an existing file; a read-only one only when `read_only` says
// kReplaced). Destroyed without Commit() (a failure), it removes the temporary file, so the
// final name keeps what it held before.
class AtomicOutputFile {
 public:
  // Fails with "Cannot create file "%s". %s" naming the final path, also when a folder or a
  // kept read-only file has that name.
  explicit AtomicOutputFile(const std::string& final_path,
                            ReadOnlyFiles read_only = ReadOnlyFiles::kKept);
  ~AtomicOutputFile();
  AtomicOutputFile(const AtomicOutputFile&) = delete;
  AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

  // Fails with "Stream write error" when not every byte can be written (the disk is full).
  void Write(const void* data, size_t n);
  // Empties the file and writes from its start again. Fails with "Stream write error".
  void Rewind();
  // Closes the file, which keeps its temporary name until Commit. Fails with "Stream write
  // error" when the data cannot be flushed.
  void Close();
  // Closes the file and renames it over the final name. Fails with "Stream write error" when
  // the data cannot be flushed, "Cannot create file "%s". %s" when the rename fails.
  void Commit();
  // Commit only while nothing has the final name (checked by the rename itself): true when
  // committed; false, with the file closed under its temporary name for a later Commit, when
  // something has the name (or the file system cannot tell). Fails as Commit.
  bool CommitIfNew();
  const std::string& final_path() const { return final_path_; }

 private:
  std::string final_path_;
  std::string temp_path_;
  intptr_t handle_;
  ReadOnlyFiles read_only_;
  bool committed_ = false;
};

// A new file for reading and writing at any position (data gathered before its place is
// known), removed when the object goes. Fails with "Cannot create file "%s". %s" when the
// file cannot be made, also when something of that name exists.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& path);
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Fails with "Stream write error" when not every byte can be written (the disk is full).
  void WriteAt(uint64_t pos, const void* data, size_t n);
  // Reads exactly n bytes at pos. Fails with "Stream read error" when the file holds fewer.
  void ReadAt(uint64_t pos, void* buffer, size_t n) const;

 private:
  std::string path_;
  intptr_t handle_;
};

}  // namespace zond::platform
