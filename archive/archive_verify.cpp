#include "archive/archive_verify.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <numeric>

#include "archive/byte_coverage.h"
#include "archive/parallel_unpack.h"
#include "namebase/hash_name.h"
#include "platform/failure.h"

namespace zond {
namespace {

// Inflates one compressed entry to its end into a scratch buffer and says what is wrong
// with it, by the rules the unpacker applies: at least `size` bytes, no bad data, a matching
// trailer where the stream has one.
class CompressedDataChecker {
 public:
  CompressedDataChecker() : in_(1 << 16), out_(1 << 18) {}

  std::string Check(const ByteSource& archive, const EntryRecord& record) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return kOutOfMemory;
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, inflateEnd);
    ReadStream packed(archive, record.offset, record.zsize);
    uint64_t produced = 0;
    // A call that fills the buffer may leave decoded bytes inside zlib (the rest of a match);
    // they count too, so they are drained before more input is asked for.
    bool buffer_filled = false;
    while (true) {
      if (z.avail_in == 0 && !buffer_filled) {
        const size_t n = packed.Read(in_.data(), in_.size());
        if (n == 0) break;  // the packed bytes end before the stream does
        z.next_in = reinterpret_cast<Bytef*>(in_.data());
        z.avail_in = static_cast<uInt>(n);
      }
      z.next_out = reinterpret_cast<Bytef*>(out_.data());
      z.avail_out = static_cast<uInt>(out_.size());
      const int rc = inflate(&z, Z_NO_FLUSH);
      produced += out_.size() - z.avail_out;
      buffer_filled = z.avail_out == 0;
      if (rc == Z_STREAM_END) break;
      if (rc == Z_BUF_ERROR) continue;  // nothing held back: more input is needed
      if (rc == Z_NEED_DICT) return "Need dictionary";
      if (rc == Z_MEM_ERROR) return kOutOfMemory;
      if (rc == Z_DATA_ERROR)
        return std::string("Data error (") + (z.msg != nullptr ? z.msg : "invalid data") + ")";
    }
    if (produced < record.size)
      return "Data error: inflates to " + std::to_string(produced) + " bytes, short of its size " +
             std::to_string(record.size);
    return {};
  }

 private:
  std::vector<char> in_;
  std::vector<char> out_;
};

std::string CheckData(const ByteSource& archive, const EntryRecord& record,
                      CompressedDataChecker& checker) {
  const uint64_t end = uint64_t{record.offset} + record.zsize;
  // Empty data is read from nowhere: an empty entry is whole wherever its offset points.
  if (record.zsize > 0 && end > archive.Size())
    return "Stream read error: data ends at byte " + std::to_string(end) + ", past the end of the file (" +
           std::to_string(archive.Size()) + " bytes)";
  if (IsStored(record)) return {};
  try {
    return checker.Check(archive, record);
  } catch (const Failure& failure) {
    return failure.what();
  }
}

// Every record whose hash an earlier record already has; the unpacker writes both to one file.
void FindDuplicateHashes(const std::vector<EntryRecord>& records,
                         const std::function<std::string(uint32_t)>& resolve,
                         std::vector<VerifyFinding>& findings) {
  std::vector<uint32_t> order(records.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return records[a].hash < records[b].hash; });
  size_t run_start = 0;
  for (size_t k = 1; k < order.size(); ++k) {
    const EntryRecord& record = records[order[k]];
    if (record.hash != records[order[k - 1]].hash) {
      run_start = k;
      continue;
    }
    findings.push_back({order[k], resolve(record.hash),
                        "Duplicate hash " + Hex8(record.hash) + ", also entry " +
                            std::to_string(order[run_start] + 1)});
  }
}

// Bytes that neither the table nor any entry accounts for (a tar file passes the header rule
// as an archive of no entries): one finding after the last entry.
void FindBytesInNoEntry(const ByteSource& archive, const RecordTable& table,
                        std::vector<VerifyFinding>& findings) {
  const uint64_t table_end = kHeaderSize + uint64_t{kRecordSize} * table.records.size();
  const UncoveredBytes uncovered = FindUncoveredBytes(table.records, table_end, archive.Size());
  if (uncovered.count == 0) return;
  findings.push_back({static_cast<uint32_t>(table.records.size()), {},
                      std::to_string(uncovered.count) + " bytes of the file are in no entry, the "
                      "first at byte " + std::to_string(uncovered.first)});
}

}  // namespace

VerifyReport VerifyArchive(const ByteSource& archive,
                           const std::function<std::string(uint32_t)>& resolve) {
  const RecordTable table = ReadRecordTable(archive);
  VerifyReport report;
  report.header_accepted = table.accepted;
  report.big_endian = table.big_endian;
  report.count = static_cast<uint32_t>(table.records.size());
  if (!table.accepted) return report;
  CompressedDataChecker checker;
  for (uint32_t i = 0; i < table.records.size(); ++i) {
    std::string problem = CheckData(archive, table.records[i], checker);
    if (!problem.empty()) report.findings.push_back({i, resolve(table.records[i].hash), problem});
  }
  FindDuplicateHashes(table.records, resolve, report.findings);
  if (!table.short_at) FindBytesInNoEntry(archive, table, report.findings);
  if (table.short_at)
    report.findings.push_back({*table.short_at, {},
                               std::string(kStreamReadError) + ": the record table ends before record " +
                                   std::to_string(*table.short_at + 1) + " of " +
                                   std::to_string(table.count)});
  std::stable_sort(report.findings.begin(), report.findings.end(),
                   [](const VerifyFinding& a, const VerifyFinding& b) { return a.index < b.index; });
  return report;
}

}  // namespace zond
