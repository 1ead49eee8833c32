/*
 * Loads an archive's header and records through a window that turns many small reads into few
 * large ones. A table cut short is returned as data, with the index where it stopped, which
 * ShortTableFailure can word as an error.
 */
#include "archive/format/record_table.h"

#include <algorithm>

#include "platform/failure.h"

namespace zond {

size_t WindowedSource::ReadAt(uint64_t pos, void* buffer, size_t n) const {
  if (pos < start_ || pos + n > start_ + filled_) {
    start_ = pos;
    filled_ = source_.ReadAt(pos, window_.data(), window_.size());
  }
  const size_t available = static_cast<size_t>(std::min<uint64_t>(n, start_ + filled_ - pos));
  std::copy_n(window_.data() + (pos - start_), available, static_cast<char*>(buffer));
  return available;
}

RecordTable ReadRecordTable(const ByteSource& archive) {
  WindowedSource windowed(archive);
  ArchiveReader reader(windowed);
  RecordTable table;
  table.accepted = reader.ReadHeader();
  if (!table.accepted) return table;
  table.big_endian = reader.big_endian();
  table.count = reader.EntryCount();
  // The count is only the header's claim, so the reservation is capped by the records the file's
  // size can hold; max keeps a file shorter than the header from wrapping below zero.
  const uint64_t present = (std::max<uint64_t>(archive.Size(), kHeaderSize) - kHeaderSize) / kRecordSize;
  table.records.reserve(static_cast<size_t>(std::min<uint64_t>(table.count, present)));
  for (uint32_t i = 0; i < table.count; ++i) {
    try {
      table.records.push_back(reader.ReadRecord(i));
    } catch (const Failure&) {
      table.short_at = i;
      break;
    }
  }
  return table;
}

Failure ShortTableFailure(const RecordTable& table, uint64_t file_size, const std::string& path) {
  // The index counts from 0 and the message from 1: index 2 of 5 reads "record 3 of 5".
  const uint32_t missing = table.short_at.value_or(table.count);
  return Failure(kStreamReadError, path,
                 "the file of " + std::to_string(file_size) + " bytes ends inside record " +
                     std::to_string(missing + 1) + " of " + std::to_string(table.count));
}

}  // namespace zond
