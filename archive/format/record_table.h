// The whole record table of an archive, read before any entry is touched: the header and
// every record, the table read in large pieces (one read serves thousands of records).
// Used by every run over a whole archive: the parallel unpacker, the verifier, the names work,
// and the command line's commands (cli/opened_archive.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/format/archive_format.h"
#include "archive/format/byte_source.h"

namespace zond {

// The header and every record. A table that ends before `count` records stops at the first
// missing one: `short_at` is its index.
struct RecordTable {
  bool accepted = false;
  bool big_endian = false;
  uint32_t count = 0;  // EntryCount() of the header
  std::vector<EntryRecord> records;
  std::optional<uint32_t> short_at;
};
RecordTable ReadRecordTable(const ByteSource& archive);

// "Stream read error" for a table that ends before its count, naming `path` (may be empty),
// with where: "the file of N bytes ends inside record K of C".
Failure ShortTableFailure(const RecordTable& table, uint64_t file_size, const std::string& path = {});

// Serves reads from one large read of the source at a time, so reading 65535 records costs a
// few reads instead of one per record; a source smaller than the window gets a window of its
// size (a small archive costs no megabyte). REQUIRES: used on one thread only; source outlives it.
class WindowedSource : public ByteSource {
 public:
  explicit WindowedSource(const ByteSource& source)
      : source_(source), window_(static_cast<size_t>(std::clamp<uint64_t>(source.Size(), 64, kWindow))) {}
  uint64_t Size() const override { return source_.Size(); }
  size_t ReadAt(uint64_t pos, void* buffer, size_t n) const override;

 private:
  static constexpr size_t kWindow = 1 << 20;
  const ByteSource& source_;
  mutable std::vector<char> window_;
  mutable uint64_t start_ = 0;
  mutable size_t filled_ = 0;
};

}  // namespace zond
