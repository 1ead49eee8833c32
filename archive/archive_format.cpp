#include "archive/archive_format.h"

#include "platform/failure.h"

namespace zond {
namespace {

// Words are stored little-endian whatever the archive's byte order; the byte-order step
// reverses them afterwards.
uint32_t LittleEndianWord(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

void ReverseDword(uint32_t& w) {
  w = (w & 0x000000FFu) << 24 | (w & 0x0000FF00u) << 8 | (w & 0x00FF0000u) >> 8 |
      (w & 0xFF000000u) >> 24;
}

bool HeaderAccepted(const ArchiveHeader& header) {
  return header.word0 == 0 || header.word1 == 0;
}

bool ApplyByteOrder(ArchiveHeader& header) {
  if (header.count <= kLittleEndianCountLimit) return false;
  ReverseDword(header.word2);
  ReverseDword(header.count);
  return true;
}

bool ArchiveReader::ReadHeader() {
  // Every read starts from a clean state: nothing of an earlier header survives.
  header_ = ArchiveHeader{};
  big_endian_ = false;
  unsigned char bytes[kHeaderSize];
  if (source_.ReadAt(0, bytes, sizeof bytes) != sizeof bytes) return false;
  ArchiveHeader header;
  header.word0 = LittleEndianWord(bytes);
  header.word1 = LittleEndianWord(bytes + 4);
  header.word2 = LittleEndianWord(bytes + 8);
  header.count = LittleEndianWord(bytes + 12);
  header.word4 = LittleEndianWord(bytes + 16);
  if (!HeaderAccepted(header)) return false;
  big_endian_ = ApplyByteOrder(header);
  header_ = header;
  return true;
}

uint32_t ArchiveReader::EntryCount() const {
  const int32_t count = SignedCount(header_);
  return count > 0 ? static_cast<uint32_t>(count) : 0;
}

EntryRecord ArchiveReader::ReadRecord(uint32_t index) const {
  unsigned char bytes[kRecordSize];
  const uint64_t pos = kHeaderSize + kRecordSize * static_cast<uint64_t>(index);
  // A record cut short by the end of the table is never filled from stale bytes.
  if (source_.ReadAt(pos, bytes, sizeof bytes) != sizeof bytes) throw Failure(kStreamReadError);
  EntryRecord record;
  record.hash = LittleEndianWord(bytes);
  record.offset = LittleEndianWord(bytes + 4);
  record.size = LittleEndianWord(bytes + 8);
  record.zsize = LittleEndianWord(bytes + 12);
  if (big_endian_) {
    ReverseDword(record.hash);
    ReverseDword(record.offset);
    ReverseDword(record.size);
    ReverseDword(record.zsize);
  }
  return record;
}

}  // namespace zond
