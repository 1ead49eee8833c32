// ReadWholeFile over InputFile: the same on every system.
#include <new>

#include "platform/failure.h"
#include "platform/files.h"

namespace zond::platform {
namespace {

std::string ReadToTheEnd(const InputFile& file) {
  std::string bytes;
  char piece[65536];
  while (const size_t got = file.ReadNext(piece, sizeof piece)) bytes.append(piece, got);
  return bytes;
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
  const InputFile file(path, InputFile::Sharing::kReadOnly);
  try {
    const uint64_t size = file.Size();
    if (size >= SIZE_MAX / 2) throw std::bad_alloc();  // cannot be held in this process
    // A pipe (--names <(...)) tells no size and has no positions: read it in turn.
    if (size == 0) return ReadToTheEnd(file);
    std::string bytes(static_cast<size_t>(size), '\0');
    bytes.resize(file.ReadAt(0, bytes.data(), bytes.size()));
    // The file may have grown since Size(): read on to its end.
    char more[65536];
    if (bytes.size() == size) {
      while (const size_t got = file.ReadAt(bytes.size(), more, sizeof more)) {
        bytes.append(more, got);
      }
    }
    return bytes;
  } catch (const std::bad_alloc&) {
    throw Failure(kOutOfMemory);
  }
}

}  // namespace zond::platform
