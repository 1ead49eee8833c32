#include "archive/verify/archive_verify.h"

#include <zlib.h>

#include <algorithm>
#include <numeric>

#include "archive/format/record_table.h"
#include "archive/inflate/GZipFuncs.h"
#include "archive/verify/byte_coverage.h"
#include "namebase/hash_name.h"
#include "platform/failure.h"

namespace zond {
namespace {

// What is wrong with one entry's data, by the rules the unpacker applies: all of it in the
// archive, and for a compressed entry at least `size` bytes, no bad data, a matching trailer
// where the stream has one.
std::string CheckData(const ByteSource& archive, const EntryRecord& record) {
  if (!DataWithin(record, archive.Size()))
    return "Stream read error: data ends at byte " + std::to_string(DataEnd(record)) +
           ", past the end of the file (" + std::to_string(archive.Size()) + " bytes)";
  if (IsStored(record)) return {};
  try {
    ReadStream packed(archive, record.offset, record.zsize);
    const uint64_t produced = CountInflatedBytes(packed).produced;
    if (produced < record.size)
      return "Data error: inflates to " + std::to_string(produced) + " bytes, short of its size " +
             std::to_string(record.size);
  } catch (const DecompressionError& error) {
    if (error.code() != Z_DATA_ERROR) return error.what();
    return std::string(error.what()) + " (" +
           (error.detail().empty() ? "invalid data" : error.detail()) + ")";
  } catch (const Failure& failure) {
    return failure.what();
  }
  return {};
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
  for (uint32_t i = 0; i < table.records.size(); ++i) {
    std::string problem = CheckData(archive, table.records[i]);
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
