// Test-only builder of raw ZOND archives: any header words, either byte order, records with
// any fields, and data placed anywhere (also far past 2 GiB, written as a sparse file).
// Nothing is checked: the point is to make the archives the reader must cope with.
//
//   ArchiveBuilder b;                        // little-endian, count = number of records
//   b.AddStored(0x1234, "hello");            // data laid out after the table
//   b.AddCompressed(0x99, ZlibCompress(text), text.size());
//   b.AddRecord({hash, offset, size, zsize}); // raw record, no data
//   b.PlaceData(0x90000000, bytes);           // bytes at an absolute offset
//   std::string bytes = b.Bytes();  or  b.WriteFile(path);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/format/archive_format.h"

namespace zond::testing {

// The four bytes of a word, little-endian (as the format stores every word).
std::string LittleEndianBytes(uint32_t value);

class ArchiveBuilder {
 public:
  // Big-endian: the count, word2 and every record word are stored byte-reversed.
  explicit ArchiveBuilder(bool big_endian = false) : big_endian_(big_endian) {}

  // Header words as the reader sees them before the byte-order step (word0, word1, word4 are
  // never reversed; word2 is reversed in a big-endian archive).
  ArchiveBuilder& SetWords(uint32_t word0, uint32_t word1, uint32_t word2 = 0, uint32_t word4 = 0);
  // The count the reader should find after the byte-order step (stored reversed when
  // big-endian). Default: the number of records added.
  ArchiveBuilder& SetCount(uint32_t count);
  // The count word exactly as stored in the file, little-endian, never reversed.
  ArchiveBuilder& SetStoredCount(uint32_t stored);

  // A record with exactly these fields and no data of its own.
  ArchiveBuilder& AddRecord(const EntryRecord& record);
  // A stored entry (size = zsize = content size), data laid out after the table.
  ArchiveBuilder& AddStored(uint32_t hash, std::string content);
  // A compressed entry: `packed` laid out after the table, zsize = packed size, size as given.
  ArchiveBuilder& AddCompressed(uint32_t hash, std::string packed, uint32_t size);
  // Bytes at an absolute offset of the file; later pieces overwrite earlier ones.
  ArchiveBuilder& PlaceData(uint64_t offset, std::string bytes);

  // The records as they will stand in the table (offsets of laid-out data filled in).
  std::vector<EntryRecord> Records() const;
  // The whole archive in memory.
  std::string Bytes() const;
  // The archive as a file; gaps between pieces are left as holes (a sparse file where the
  // file system has them). Aborts the test program on an I/O error.
  void WriteFile(const std::string& path) const;

 private:
  struct Piece {
    uint64_t offset;
    std::string bytes;
  };
  std::vector<Piece> Pieces() const;

  bool big_endian_;
  uint32_t word0_ = 0, word1_ = 0, word2_ = 0, word4_ = 0;
  std::optional<uint32_t> count_;
  std::optional<uint32_t> stored_count_;
  struct Entry {
    EntryRecord record;
    std::optional<std::string> data;  // laid out after the table when present
  };
  std::vector<Entry> entries_;
  std::vector<Piece> placed_;
};

}  // namespace zond::testing
