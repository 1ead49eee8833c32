// The file system, behind one small interface: files_posix.cpp on Linux, files_win32.cpp on
// Windows (the wide ...W functions: a path is UTF-8 text, or taken in the system's code page
// where it is not valid UTF-8, and longer paths go behind \\?\; platform/wide_text.h). The
// core never includes an OS header. Every object here owns its handle and releases it in its
// destructor.
//
// Thread safety: InputFile::ReadAt may be called from several threads at once (positioned
// reads, no shared read position). Other objects belong to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/large_memory.h"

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
// The system's text for a path that names nothing ("No such file or directory").
std::string NothingThereText();

// True when the path exists and is a folder.
bool FolderExists(const std::string& path);
// Makes one folder (one level, default attributes). True when it was made or a folder of
// that name exists now (another thread may have made it first).
bool MakeFolder(const std::string& path);
// MakeFolder, saying why not: "" when a folder of that name exists afterwards, else the
// system's reason (for a file of that name, the system's "not a folder" text).
std::string MakeFolderOrReason(const std::string& path);
// The bytes this user may still write on the file system of `path`, or of the folder it would
// be made in when it does not exist yet (its nearest existing folder above); none when the
// system does not say.
std::optional<uint64_t> FreeSpaceFor(const std::string& path);
// The bytes the file at `path` takes on its disk (no link followed; 0 for anything but a file),
// which its replacement frees.
uint64_t AllocatedSizeOf(const std::string& path);
// How many files and folders the process may hold open at once: the soft limit of open files
// after it was raised to the hard one (POSIX; ulimit -n); on Windows, where handles have no
// such limit, a large number.
size_t OpenFileLimit();
// Removes a file; true when it is gone.
bool RemoveFile(const std::string& path);
// Removes the folder at path if it is an empty folder (a link there is not followed).
void RemoveEmptyFolder(const std::string& path);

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
// CheckReplaceable, and before it what AtomicOutputFile(path) meets first: fails with "Cannot
// create file "%s". %s" when the folder of `path` is missing, is no folder or cannot be written
// to (POSIX), with the reason a file made there would get.
void CheckCreatable(const std::string& path, ReadOnlyFiles read_only);

// Makes room for `count` open files (as far as the hard limit allows): the soft limit of open
// files is raised to the hard one and, on Linux, the process's table of open files is grown
// at once. Grown later, while several threads run, every open in the process waits for the
// growth to settle (tens of milliseconds on a virtual machine). Nothing to do on Windows.
// REQUIRES: called before any thread starts.
inline constexpr unsigned kReservedOpenFiles = 4096;
void ReserveOpenFiles(unsigned count = kReservedOpenFiles);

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
  friend class AtomicOutputFile;  // copies from it inside the system
  std::string path_;
  intptr_t handle_;
};

// Reads the whole file in one piece, opened so that others may read but not write it; a
// pipe (a FIFO, /dev/stdin, a shell's <(...)) is read to its end like a file.
// Fails with "Cannot open file "%s". %s", or "Stream read error".
// `between_pieces` (may be empty) is called after each piece of kWholeFilePiece bytes, so a
// caller on a window's thread can let it answer while a large file is read; the buffer grows
// by the piece too (never cleared or copied in one go).
inline constexpr size_t kWholeFilePiece = size_t{4} << 20;
std::string ReadWholeFile(const std::string& path, const std::function<void()>& between_pieces = {});
// The same into a large buffer (platform/large_memory.h): a name base of hundreds of megabytes.
LargeBytes ReadLargeFile(const std::string& path, const std::function<void()>& between_pieces = {});

// The reason given when an entry's file would replace the archive that is being read.
inline constexpr const char kIsTheArchiveReason[] = "It is the archive being unpacked";
// The reason given when a folder of the output was replaced by another while the run was in it.
inline constexpr const char kFolderReplacedReason[] = "The folder was replaced during the run";

// The identity of a file: its volume and its number there (st_dev and st_ino; the volume
// serial and the file index on Windows). Two names with one identity are one file (a hard
// link, another spelling).
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};
// The identity of the file at path (links followed); none when it cannot be read.
std::optional<FileIdentity> IdentityOf(const std::string& path);

// An open folder of an output tree. The output folder is opened as the user names it (links
// followed); every folder below it is stepped into one name at a time without following a
// link, so nothing below the output folder is reached through a symbolic link (or, on
// Windows, a junction or other reparse point) that was there before the run.
// Failures are Failure with a reason only (the caller names the entry it was for).
class OutputFolder : public std::enable_shared_from_this<OutputFolder> {
 public:
  // The output folder, made with the folders above it when missing. Empty: the current folder.
  static std::shared_ptr<const OutputFolder> OpenRoot(const std::string& path);
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  // The folder `name` (one component) in this one, made when missing (also when another thread
  // makes it first). Fails when it is a link ("... is a symbolic link"), no folder, or cannot be
  // made (the system's reason).
  std::shared_ptr<const OutputFolder> Child(const std::string& name) const;
  // The folder `name` in this one as it is now, without making it: nullptr when nothing has
  // that name. Fails as Child does for a link or something that is no folder.
  std::shared_ptr<const OutputFolder> Existing(const std::string& name) const;
  // The folder `folder_part` below this one (names with this system's separator, ending in
  // one; empty: this one) as it is now, stepped into by Existing; a missing part fails too.
  std::shared_ptr<const OutputFolder> Below(const std::string& folder_part) const;
  // The folder this one is in, when that is still the folder of identity `above` (nullptr
  // otherwise: this one was moved, or its folder replaced, since it was stepped into).
  std::shared_ptr<const OutputFolder> Parent(const FileIdentity& above) const;
  // What a new file `name` here would meet, checked as AtomicOutputFile checks it before it
  // takes the name, writing nothing: false when nothing has the name, true when what has it
  // would be replaced (a link is replaced itself). Fails as AtomicOutputFile does ("Cannot
  // create file "%s". %s"): a folder there, a read-only file that is kept, the file `keep`,
  // and a folder that this user may not make names in.
  bool CheckNewFile(const std::string& name, ReadOnlyFiles read_only,
                    const std::optional<FileIdentity>& keep) const;
  // Fails with the system's reason ("Permission denied", "Read-only file system") when this
  // user may not make names here. Root passes wherever the file system lets it write.
  void CheckWritable() const;
  // The output folder as the user names it (links followed) when it exists, else nullptr;
  // nothing is made. Fails with the reason when it is no folder or cannot be opened.
  static std::shared_ptr<const OutputFolder> OpenExistingRoot(const std::string& path);
  // Removes the folder `name` in this one if it is an empty folder; no link is followed.
  void RemoveIfEmpty(const std::string& name) const;
  // Removes the files here whose names have the temporary form and whose process no longer
  // runs (what a killed run left); no link is followed. Once per folder and process.
  void RemoveStaleTemporaryFiles() const;
  FileIdentity identity() const;
  // Its path as named from the output folder, with a final separator (for messages).
  const std::string& path() const { return path_; }

 private:
  OutputFolder(std::string path, intptr_t handle, FileIdentity found = {})
      : path_(std::move(path)), handle_(handle), found_(found) {}
  // Windows, where names are made by path: whether the path still leads to the folder held.
  bool StillAtPath() const;
  friend class AtomicOutputFile;
  friend std::shared_ptr<const OutputFolder> HeldFolder(const std::string& path);
  std::string path_;
  intptr_t handle_;
  FileIdentity found_;  // Windows, which holds no handle: the folder's identity when found
};

// A new file that takes its final name only when complete: written unnamed (Linux, where the
// file system can: O_TMPFILE) or under a temporary name in its final folder, then linked or
// renamed to the final name. Destroyed before it is placed (a failure), it leaves nothing, so
// the final name keeps what it held before. An existing file of that name is replaced, unless
// it is a folder, a read-only file (replaced only when `read_only` says kReplaced), or the
// file `keep` (the archive being read); a link of that name is replaced itself, never written
// through.
class AtomicOutputFile {
 public:
  // Fails with "Cannot create file "%s". %s" naming the final path.
  explicit AtomicOutputFile(const std::string& final_path,
                            ReadOnlyFiles read_only = ReadOnlyFiles::kKept);
  AtomicOutputFile(std::shared_ptr<const OutputFolder> folder, const std::string& name,
                   ReadOnlyFiles read_only = ReadOnlyFiles::kKept,
                   std::optional<FileIdentity> keep = std::nullopt);
  ~AtomicOutputFile();
  AtomicOutputFile(const AtomicOutputFile&) = delete;
  AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

  // Fails with "Stream write error" when not every byte can be written (the disk is full).
  void Write(const void* data, size_t n);
  // From now on runs of zeros that fill whole blocks of the file system are not written but
  // left as holes, which read back as zeros and take no room on disk (on Linux; on Windows
  // every byte is written). REQUIRES: nothing written yet.
  void SkipZeroBlocks();
  // Appends `count` bytes of `from` at `offset` on, copied inside the system where it can
  // (not in a file that skips zero blocks, nor between file systems that cannot): returns
  // how many, fewer where the system copied no further, `from` ends or cannot be read; the
  // caller writes the rest. Fails with "Stream write error" when the disk is full.
  uint64_t CopyFrom(const InputFile& from, uint64_t offset, uint64_t count);
  // Empties the file and writes from its start again. Fails with "Stream write error".
  void Rewind();
  // Finishes the writing: the file is complete but not yet in place. keep_handle false: the
  // file gives up its open handle (an unnamed one gets its temporary name now), so that many
  // finished files can wait for Place. Fails with "Stream write error" when the data cannot be
  // flushed, "Cannot create file "%s". %s" when the temporary name cannot be made.
  void Finish(bool keep_handle = true);
  // Gives the finished file its final name. Fails with "Cannot create file "%s". %s".
  void Place();
  // Gives the finished file its final name only when nothing has that name; false when
  // something has (the file stays finished, for Place). Fails as Place does.
  bool PlaceIfNew();
  // Removes the file again when it was placed where nothing had its name (by PlaceIfNew, also
  // within Place); nothing to do otherwise.
  void Remove();
  // A finished file without its handle (Finish(false)) or placed lets go of its folder, so
  // that a file waiting for Place holds no open folder either; Place, PlaceIfNew and Remove
  // need the folder back first (RegainFolder). Destroyed without it, the file leaves its
  // temporary name behind (a later run's sweep of that folder removes it). Nothing to do for
  // a file that keeps its handle or was made without a folder.
  void ReleaseFolder();
  // Takes the folder back, as the caller found it again from the output folder. Fails with
  // "Cannot create file "%s". %s" when it is not the folder let go of (replaced since).
  void RegainFolder(std::shared_ptr<const OutputFolder> folder);
  // Finish, then Place.
  void Commit();

 private:
  void Open();
  void CloseFile();
  void CheckExistingName() const;
  int Folder() const;  // POSIX: the descriptor that names are relative to
  [[noreturn]] void FailCreate(int code) const;
  std::string FinalPath() const;
  std::string TemporaryPath() const;

  std::shared_ptr<const OutputFolder> folder_;  // null too while let go of (released_)
  std::string folder_path_;  // folder_'s path(), kept while it is let go of; "" without one
  std::optional<FileIdentity> released_;  // the folder let go of
  std::string name_;  // in folder_, or the whole path without a folder
  std::optional<FileIdentity> keep_;
  std::string temp_name_;  // empty while the file is unnamed
  intptr_t handle_;
  uint64_t length_ = 0;       // bytes the file holds, written or skipped
  uint64_t written_end_ = 0;  // the end of the last bytes written, when zero blocks are skipped
  size_t zero_block_ = 0;     // the block whose zeros are skipped; 0: every byte is written
  bool block_zeros_ = true;   // the block at length_ holds only zeros so far
  ReadOnlyFiles read_only_;
  bool open_ = false;
  bool placed_ = false;
  bool placed_new_ = false;  // where nothing had its name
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
  FileIdentity found_;  // Windows, which holds no handle: the folder's identity when found
};

}  // namespace zond::platform
