// Where archive bytes come from: a source with positioned reads (a file, or memory in tests),
// and a sequential read stream over one region of it (an entry's packed bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files.h"

namespace zond {

// REQUIRES: ReadAt is safe to call from several threads at once.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Up to n bytes at pos; fewer only at the end of the source.
  virtual size_t ReadAt(uint64_t pos, void* buffer, size_t n) const = 0;
  // The file the bytes are read from, when they are (an output may copy them inside the
  // system); none for memory.
  virtual const platform::InputFile* File() const { return nullptr; }
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
  uint64_t Size() const override { return bytes_.size(); }
  size_t ReadAt(uint64_t pos, void* buffer, size_t n) const override;

 private:
  std::string bytes_;
};

// An archive file opened without sharing.
class FileSource : public ByteSource {
 public:
  explicit FileSource(const std::string& path)
      : file_(path, platform::InputFile::Sharing::kExclusive) {}
  uint64_t Size() const override { return file_.Size(); }
  size_t ReadAt(uint64_t pos, void* buffer, size_t n) const override {
    return file_.ReadAt(pos, buffer, n);
  }
  const platform::InputFile* File() const override { return &file_; }

 private:
  platform::InputFile file_;
};

// The bytes [begin, begin + length) of a source, read in sequence. A read that reaches the
// end of the source before the end of the region fails with "Stream read error": the region
// is data the archive promised. REQUIRES: the source outlives the stream.
class ReadStream {
 public:
  ReadStream(const ByteSource& source, uint64_t begin, uint64_t length)
      : source_(source), begin_(begin), length_(length) {}
  // Delivers min(n, bytes left in the region) bytes.
  size_t Read(void* buffer, size_t n);
  uint64_t Position() const { return position_; }  // relative to begin
  void Seek(uint64_t position) { position_ = position; }
  uint64_t Length() const { return length_; }

 private:
  const ByteSource& source_;
  uint64_t begin_;
  uint64_t length_;
  uint64_t position_ = 0;
};

}  // namespace zond
