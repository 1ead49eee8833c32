#include "archive/format/archive_format.h"

#include "platform/failure.h"

namespace zond {
namespace {

// Words are stored little-endian whatever the archive's byte order; the byte-order step
// reverses them afterwards.
uint32_t LittleEndianWord(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Appends a word little-endian, reversed first when the archive is big-endian.
void PutWord(std::string& bytes, uint32_t w, bool big_endian) {
  if (big_endian) ReverseDword(w);
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((w >> (8 * i)) & 0xFF));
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

std::string EncodeHeaderAndTable(const std::vector<EntryRecord>& records, bool big_endian) {
  std::string bytes;
  bytes.reserve(kHeaderSize + kRecordSize * records.size());
  const uint32_t count = static_cast<uint32_t>(records.size());
  PutWord(bytes, 0, false);  // word0 and word1 are never reversed
  PutWord(bytes, 0, false);
  PutWord(bytes, 0, big_endian);  // word2 goes with the count
  PutWord(bytes, count, big_endian);
  PutWord(bytes, 0, false);
  for (const EntryRecord& r : records) {
    for (uint32_t w : {r.hash, r.offset, r.size, r.zsize}) PutWord(bytes, w, big_endian);
  }
  return bytes;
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

Failure DataPastTheEnd(const EntryRecord& r, uint64_t archive_size) {
  return Failure(kStreamReadError, "",
                 "the data ends at byte " + std::to_string(DataEnd(r)) + ", past the archive's end at byte " +
                     std::to_string(archive_size));
}

}  // namespace zond
