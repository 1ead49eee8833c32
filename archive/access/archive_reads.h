// Random access to the bytes of every entry of one archive, by many threads at once: a stored
// entry's straight from the archive by offset, a compressed one's through an InflatedEntry
// made when the entry is first read (so an archive of 65,535 entries costs nothing until they
// are read). What the unpacker would write for the entry is what a read gives, or its failure.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "archive/access/inflated_entry.h"
#include "archive/format/record_table.h"

namespace zond {

class ArchiveReads {
 public:
  // REQUIRES: source, table and memory outlive this.
  ArchiveReads(const ByteSource& source, const RecordTable& table, InflationMemory& memory,
               bool fast = kHaveFastInflater);
  ~ArchiveReads();

  // Copies min(n, size - offset) bytes of entry `index` from offset on into out; returns their
  // number. Fails with "Stream read error" when the archive ends inside the entry's data (also
  // one that became shorter since), and as InflatedEntry::Read does.
  size_t Read(uint32_t index, uint64_t offset, void* out, size_t n);
  // A compressed entry's bytes at offset made ahead of the read that will ask for them
  // (InflatedEntry::Prefetch); failures are left to that read.
  void Prefetch(uint32_t index, uint64_t offset);

 private:
  InflatedEntry& Inflated(uint32_t index);

  const ByteSource& source_;
  const RecordTable& table_;
  InflationMemory& memory_;
  const bool fast_;
  std::mutex mutex_;  // guards the making of entries_
  std::vector<std::unique_ptr<InflatedEntry>> entries_;
};

}  // namespace zond
