// The part of files.h that is the same on every system: ReadWholeFile over InputFile. It reads
// from the start on, never at positions, so that pipes, which cannot seek, read like files.
#include "platform/files.h"

#include <algorithm>
#include <new>

#include "platform/failure.h"

namespace zond::platform {

namespace {

// Grown a piece at a time up to the size the file has now, then on to its end.
template <typename Bytes>
Bytes ReadAll(const std::string& path, const std::function<void()>& between_pieces) {
  InputFile file(path, InputFile::Sharing::kReadOnly);
  try {
    const uint64_t size = file.Size();  // 0 for a pipe: its bytes come in the loop below
    if (size >= SIZE_MAX / 2) throw std::bad_alloc();  // cannot be held in this process
    Bytes bytes;
    bytes.reserve(static_cast<size_t>(size));
    while (bytes.size() < size) {
      const size_t got = bytes.size();
      const size_t piece = std::min(static_cast<size_t>(size) - got, kWholeFilePiece);
      bytes.resize(got + piece);
      const size_t read = file.ReadNext(bytes.data() + got, piece);
      bytes.resize(got + read);
      if (read < piece) break;
      if (between_pieces) between_pieces();
    }
    // The file may have grown since Size(), and a pipe has no size: read on to the end.
    char more[65536];
    if (bytes.size() == size) {
      while (const size_t got = file.ReadNext(more, sizeof more)) bytes.insert(bytes.end(), more, more + got);
    }
    return bytes;
  } catch (const std::bad_alloc&) {
    throw Failure(kOutOfMemory);
  }
}

}  // namespace

std::string ReadWholeFile(const std::string& path, const std::function<void()>& between_pieces) {
  return ReadAll<std::string>(path, between_pieces);
}

LargeBytes ReadLargeFile(const std::string& path, const std::function<void()>& between_pieces) {
  return ReadAll<LargeBytes>(path, between_pieces);
}

std::shared_ptr<const OutputFolder> OutputFolder::Below(const std::string& folder_part) const {
  // Each step holds the folder it came from only until the next one is open.
  std::shared_ptr<const OutputFolder> folder;
  const OutputFolder* at = this;
  for (size_t start = 0; start < folder_part.size();) {
    const size_t end = folder_part.find(PathSeparator(), start);
    std::shared_ptr<const OutputFolder> next = at->Existing(folder_part.substr(start, end - start));
    if (!next) throw Failure(NothingThereText());
    folder = std::move(next), at = folder.get();
    start = end == std::string::npos ? end : end + 1;
  }
  return folder ? folder : shared_from_this();
}

void AtomicOutputFile::ReleaseFolder() {
  if (!folder_ || open_) return;
  released_ = folder_->identity();
  folder_.reset();
}

void AtomicOutputFile::RegainFolder(std::shared_ptr<const OutputFolder> folder) {
  if (!released_) return;
  if (folder->identity() != *released_) {
    throw Failure(CannotCreateFileMessage(AbsolutePath(FinalPath()), kFolderReplacedReason));
  }
  folder_ = std::move(folder);
  released_.reset();
}

}  // namespace zond::platform
