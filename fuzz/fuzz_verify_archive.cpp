// Fuzz target: `zond verify` against the unpacker, on an archive of arbitrary bytes. The
// verifier promises to report what unpacking would meet, so for every record it must flag
// exactly the entries whose unpacking fails (a compressed entry of size 0 aside: the unpacker
// never reads its data, the verifier may still call it bad). The record table read in large
// pieces (archive/format/record_table.h) must equal the one the window's run reads record by
// record.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/format/archive_format.h"
#include "archive/format/byte_source.h"
#include "archive/format/record_table.h"
#include "archive/output/entry_writer.h"
#include "archive/output/testing/recording_output.h"
#include "archive/verify/archive_verify.h"
#include "fuzz/finding.h"
#include "fuzz/output_budget.h"
#include "namebase/hash_name.h"
#include "platform/failure.h"

namespace {

using zond::EntryRecord;
using zond::fuzzing::Abort;

struct Table {
  bool accepted = false;
  bool big_endian = false;
  bool short_table = false;
  std::vector<EntryRecord> records;
};

// The unpack run's way: the header, then one record after the other until one is missing.
Table ReadRecordByRecord(const zond::ByteSource& archive) {
  Table table;
  zond::ArchiveReader reader(archive);
  table.accepted = reader.ReadHeader();
  if (!table.accepted) return table;
  table.big_endian = reader.big_endian();
  for (uint32_t i = 0; i < reader.EntryCount(); ++i) {
    try {
      table.records.push_back(reader.ReadRecord(i));
    } catch (const zond::Failure&) {
      table.short_table = true;
      break;
    }
  }
  return table;
}

bool SameRecord(const EntryRecord& a, const EntryRecord& b) {
  return a.hash == b.hash && a.offset == b.offset && a.size == b.size && a.zsize == b.zsize;
}

void CheckSameTable(const Table& table, const zond::RecordTable& windowed) {
  if (windowed.accepted != table.accepted || windowed.big_endian != table.big_endian ||
      windowed.short_at.has_value() != table.short_table ||
      windowed.records.size() != table.records.size() ||
      !std::equal(table.records.begin(), table.records.end(), windowed.records.begin(), SameRecord)) {
    Abort("the record table read in pieces differs from the one read record by record");
  }
}

// The verifier inflates every compressed entry to its end, whatever its size.
uint64_t VerifyWork(const std::vector<EntryRecord>& records, uint64_t archive_size) {
  uint64_t total = 0;
  for (const EntryRecord& r : records) {
    if (!zond::IsStored(r)) total += zond::fuzzing::InflationBound(r.zsize, archive_size);
  }
  return total;
}

// The unpacker's own step for one entry, into memory: what it decides, not the file system.
bool UnpackingFails(const zond::ByteSource& archive, const EntryRecord& r) {
  zond::testing::RecordingOutput output;
  try {
    zond::WriteEntry(archive, r, zond::EntryTarget{0, "entry", {"", "entry"}, r.size}, output);
    return false;
  } catch (const zond::Failure&) {
    return true;
  }
}

bool IsDuplicateFinding(const zond::VerifyFinding& f) { return f.text.rfind("Duplicate hash", 0) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zond::MemorySource archive(std::string(reinterpret_cast<const char*>(data), size));
  const Table table = ReadRecordByRecord(archive);
  CheckSameTable(table, zond::ReadRecordTable(archive));
  if (VerifyWork(table.records, size) > zond::fuzzing::kQuickWorkBudget) return 0;

  const zond::VerifyReport report = zond::VerifyArchive(archive, zond::Hex8);
  if (report.header_accepted != table.accepted || report.count != table.records.size()) {
    Abort("the verifier read another table");
  }
  std::vector<bool> flagged(table.records.size(), false);
  for (const zond::VerifyFinding& f : report.findings) {
    if (f.index < flagged.size() && !IsDuplicateFinding(f)) flagged[f.index] = true;
  }
  for (size_t i = 0; i < table.records.size(); ++i) {
    const EntryRecord& r = table.records[i];
    if (!zond::IsStored(r) && r.size == 0) continue;
    if (UnpackingFails(archive, r) != flagged[i]) {
      Abort("entry " + std::to_string(i + 1) + (flagged[i] ? ": verify reports a problem the unpacker does not meet"
                                                                   : ": verify misses a failure of the unpacker"));
    }
  }
  return 0;
}
