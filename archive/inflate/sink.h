// Where unpacked bytes go: one small interface that an entry's output file, the writer
// thread's queue and the memory buffer of the tests all implement, so the inflation and the
// stored copy never hold an entry whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/format/byte_source.h"

namespace zond {

// A stored range is copied in pieces of this size.
inline constexpr size_t kCopyPieceSize = size_t{1} << 18;

class Sink {
 public:
  Sink() = default;
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  virtual ~Sink() = default;
  virtual void Append(const char* data, size_t n) = 0;
  // Forgets every byte appended so far: the sink is empty again and the next Append starts
  // it anew (an inflater whose result is not taken hands the entry to another). Fails as
  // Append does. Called only when Restartable.
  virtual void Restart() = 0;
  // False for a sink that cannot take bytes back (a stream): it gets zlib's inflation alone.
  virtual bool Restartable() const { return true; }
  // Appends `count` bytes of the source from `offset` on. By default read in pieces of
  // kCopyPieceSize (256 KiB) and appended; a sink may do it otherwise (hand it to another
  // thread). Fails with "Stream read error" when the source ends first.
  virtual void AppendRange(const ByteSource& source, uint64_t offset, uint64_t count);
  // Room for the next bytes, to be filled in place and then given to Append (which then
  // copies nothing): between `least` and `want` bytes, its size in *room. By default the
  // caller's `scratch`, which has room for `want`.
  virtual char* AppendBuffer(size_t least, size_t want, char* scratch, size_t* room) {
    (void)least;
    *room = want;
    return scratch;
  }
};

// Collects the bytes in memory. Fails with "Out of memory while expanding memory stream"
// when it cannot grow.
class MemorySink : public Sink {
 public:
  void Append(const char* data, size_t n) override;
  void Restart() override { bytes_.clear(); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace zond
