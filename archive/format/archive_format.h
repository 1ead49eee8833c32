// The ZOND archive layout: a 20-byte header, `count` 16-byte entry records behind it, and the
// entries' data anywhere after. Words are read little-endian; the byte-order rule decides from
// the count alone whether the archive is big-endian, and then which words are reversed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/format/byte_source.h"
#include "platform/failure.h"

namespace zond {

inline constexpr uint64_t kHeaderSize = 20;
inline constexpr uint64_t kRecordSize = 16;
// A count read little-endian above this makes the archive big-endian.
inline constexpr uint32_t kLittleEndianCountLimit = 0xFFFF;

struct ArchiveHeader {
  uint32_t word0 = 0;
  uint32_t word1 = 0;
  uint32_t word2 = 0;
  uint32_t count = 0;
  uint32_t word4 = 0;
};

struct EntryRecord {
  uint32_t hash = 0;
  uint32_t offset = 0;
  uint32_t size = 0;
  uint32_t zsize = 0;
};

// Reverses the four bytes of w in place.
void ReverseDword(uint32_t& w);
// Accepted unless word0 and word1 are both non-zero (tested on the words as read).
bool HeaderAccepted(const ArchiveHeader& header);
// The byte-order rule: returns true (big-endian) and converts word2 and count when count,
// as read, is above kLittleEndianCountLimit.
bool ApplyByteOrder(ArchiveHeader& header);
// Stored entries have zsize == size; every other entry is a zlib stream.
inline bool IsStored(const EntryRecord& r) { return r.zsize == r.size; }
// The byte after the entry's data (its zsize bytes from its offset on).
inline uint64_t DataEnd(const EntryRecord& r) { return uint64_t{r.offset} + r.zsize; }
// True when an archive of archive_size bytes holds the entry's data in full. Empty data is
// read from nowhere, so an empty entry is whole wherever its offset points.
inline bool DataWithin(const EntryRecord& r, uint64_t archive_size) {
  return r.zsize == 0 || DataEnd(r) <= archive_size;
}
// The failure of an entry whose data is not all in the archive: "Stream read error", with
// "the data ends at byte X, past the archive's end at byte N" as its reason.
Failure DataPastTheEnd(const EntryRecord& r, uint64_t archive_size);
// The count after the byte-order step, as the signed number that says how many records there are.
inline int32_t SignedCount(const ArchiveHeader& h) { return static_cast<int32_t>(h.count); }

// The encoder of the same layout: a header (word0, word1, word2 and word4 zero) and the
// records, in the given byte order, as ArchiveReader reads them back. The count is the number
// of records; the caller keeps it within what the byte-order rule reads back.
std::string EncodeHeaderAndTable(const std::vector<EntryRecord>& records, bool big_endian);

// Reads one archive's header and records with positioned reads; a new reader starts
// little-endian. REQUIRES: source outlives the reader.
class ArchiveReader {
 public:
  explicit ArchiveReader(const ByteSource& source) : source_(source) {}
  // Reads the header, runs the acceptance test and the byte-order step. False when the header
  // is rejected or the source holds fewer than 20 bytes.
  bool ReadHeader();
  const ArchiveHeader& header() const { return header_; }
  bool big_endian() const { return big_endian_; }
  // Number of records to read: SignedCount when positive, else 0.
  uint32_t EntryCount() const;
  // Record `index` (from 0) at 20 + 16 * index, converted when big-endian. Fails with
  // "Stream read error" when the source cannot supply all 16 bytes.
  EntryRecord ReadRecord(uint32_t index) const;

 private:
  const ByteSource& source_;
  ArchiveHeader header_;
  bool big_endian_ = false;
};

}  // namespace zond
