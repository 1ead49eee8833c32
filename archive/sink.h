// Where unpacked bytes go: one small interface that the output file and the memory buffer of
// the tests both implement, so the inflation and the stored copy never hold an entry whole.
#pragma once

#include <cstddef>
#include <string>

#include "platform/files.h"

namespace zond {

class Sink {
 public:
  Sink() = default;
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  virtual ~Sink() = default;
  virtual void Append(const char* data, size_t n) = 0;
};

// Collects the bytes in memory. Fails with "Out of memory while expanding memory stream"
// when it cannot grow.
class MemorySink : public Sink {
 public:
  void Append(const char* data, size_t n) override;
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Writes to a file being made (temporary name, renamed when complete).
class FileSink : public Sink {
 public:
  explicit FileSink(platform::AtomicOutputFile& file) : file_(file) {}
  void Append(const char* data, size_t n) override { file_.Write(data, n); }

 private:
  platform::AtomicOutputFile& file_;
};

}  // namespace zond
