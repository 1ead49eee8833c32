/*
 * Serves reads by index along two paths: a stored entry's bytes come straight from the source by
 * offset, a compressed one's from an InflatedEntry that is made on first use and kept until
 * destruction. No method checks the index, so it must lie below the number of records.
 */
#include "archive/access/archive_reads.h"

#include <algorithm>

#include "platform/failure.h"

namespace zond {

ArchiveReads::ArchiveReads(const ByteSource& source, const RecordTable& table,
                           InflationMemory& memory, bool fast)
    : source_(source), table_(table), memory_(memory), fast_(fast), entries_(table.records.size()) {}

ArchiveReads::~ArchiveReads() = default;

InflatedEntry& ArchiveReads::Inflated(uint32_t index) {
  // Held only while the slot is looked up or filled, so inflating one entry does not block lookups
  // of others.
  std::lock_guard<std::mutex> lock(mutex_);
  std::unique_ptr<InflatedEntry>& entry = entries_[index];
  if (!entry) {
    const EntryRecord& record = table_.records[index];
    entry = std::make_unique<InflatedEntry>(PackedRegion{&source_, record.offset, record.zsize},
                                            record.size, memory_, fast_);
  }
  return *entry;
}

void ArchiveReads::Prefetch(uint32_t index, uint64_t offset) {
  if (IsStored(table_.records[index])) return;
  try {
    Inflated(index).Prefetch(offset);
  } catch (const std::exception&) {
    // The read of these bytes reports it.
  }
}

size_t ArchiveReads::Read(uint32_t index, uint64_t offset, void* out, size_t n) {
  const EntryRecord& record = table_.records[index];
  if (!IsStored(record)) return Inflated(index).Read(offset, out, n);
  if (offset >= record.size) return 0;
  // With size 100 and offset 90, a request for 50 asks for 10.
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(n, record.size - offset));
  // The archive promised these bytes: fewer is a read error, as the unpacker says.
  if (source_.ReadAt(uint64_t{record.offset} + offset, out, wanted) != wanted)
    throw Failure(kStreamReadError);
  return wanted;
}

}  // namespace zond
