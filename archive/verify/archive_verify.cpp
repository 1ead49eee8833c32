#include "archive/verify/archive_verify.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <numeric>
#include <optional>
#include <thread>

#include "archive/format/record_table.h"
#include "archive/inflate/GZipFuncs.h"
#include "namebase/hash_name.h"
#include "platform/failure.h"
#include "platform/parallel_for.h"

namespace zond {
namespace {

// A byte source that counts what is read through it, for the progress of long streams.
class CountingSource : public ByteSource {
 public:
  CountingSource(const ByteSource& source, std::atomic<uint64_t>& read) : source_(source), read_(read) {}
  uint64_t Size() const override { return source_.Size(); }
  size_t ReadAt(uint64_t pos, void* buffer, size_t n) const override {
    const size_t got = source_.ReadAt(pos, buffer, n);
    read_ += got;
    return got;
  }

 private:
  const ByteSource& source_;
  std::atomic<uint64_t>& read_;
};

// One distinct stream of the table (an offset and a packed size), and how inflating it to its
// end went: the bytes it yields, or what stopped it.
struct Stream {
  uint32_t offset = 0;
  uint32_t zsize = 0;
  uint32_t entries = 0;  // that read it
  uint64_t produced = 0;
  std::string failure;  // empty when it inflated to its end
};

// The failure of a stream as a finding's text, with zlib's or the system's reason.
std::string StreamFailureText(std::exception_ptr caught) {
  try {
    std::rethrow_exception(caught);
  } catch (const DecompressionError& error) {
    if (error.code() == Z_DATA_ERROR && error.reason().empty()) return std::string(error.what()) + " (invalid data)";
  } catch (...) {
  }
  return FailureTextWithReason(caught);
}

void Inflate(const ByteSource& archive, Stream& stream) {
  try {
    ReadStream packed(archive, stream.offset, stream.zsize);
    stream.produced = CountInflatedBytes(packed).produced;
  } catch (...) {
    stream.failure = StreamFailureText(std::current_exception());
  }
}

// Every compressed entry whose data the archive holds, by the distinct stream it reads.
class StreamTable {
 public:
  explicit StreamTable(const std::vector<EntryRecord>& records, uint64_t archive_size)
      : of_entry_(records.size(), kNone) {
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> index;
    for (size_t i = 0; i < records.size(); ++i) {
      const EntryRecord& r = records[i];
      if (IsStored(r) || !DataWithin(r, archive_size)) continue;
      const auto [it, added] = index.try_emplace({r.offset, r.zsize}, static_cast<uint32_t>(streams_.size()));
      if (added) streams_.push_back({r.offset, r.zsize});
      ++streams_[it->second].entries;
      of_entry_[i] = it->second;
    }
  }
  std::vector<Stream>& streams() { return streams_; }
  const Stream* Of(size_t entry) const { return of_entry_[entry] == kNone ? nullptr : &streams_[of_entry_[entry]]; }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  std::vector<Stream> streams_;
  std::vector<uint32_t> of_entry_;
};

void InflateAll(const ByteSource& archive, StreamTable& table, uint64_t entries_total,
                const VerifyOptions& options) {
  std::vector<Stream>& streams = table.streams();
  std::atomic<uint64_t> read{0}, entries_done{entries_total};
  uint64_t bytes_total = 0;
  for (const Stream& s : streams) {
    bytes_total += s.zsize;
    entries_done -= s.entries;
  }
  const CountingSource counted(archive, read);
  const unsigned workers = options.workers > 0 ? options.workers : std::max(1u, std::thread::hardware_concurrency());
  const auto report = [&] {
    if (options.progress)
      options.progress({entries_done.load(), entries_total, std::min(read.load(), bytes_total), bytes_total});
  };
  if (workers == 1 && !options.progress) {  // no thread to start (a fuzz target's many inputs)
    for (Stream& stream : streams) Inflate(archive, stream);
    return;
  }
  // The largest streams first, so that no long one starts last and runs on alone.
  std::vector<size_t> order(streams.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return streams[a].zsize > streams[b].zsize; });
  platform::ParallelFor(
      order.size(), workers,
      [&](unsigned, size_t k) {
        Stream& stream = streams[order[k]];
        Inflate(counted, stream);
        entries_done += stream.entries;
      },
      report, std::chrono::milliseconds(100));
}

// What is wrong with one entry's data, by the rules the unpacker applies: all of it in the
// archive, and for a compressed entry at least `size` bytes, no bad data, a matching trailer
// where the stream has one.
std::string CheckData(const ByteSource& archive, const EntryRecord& record, const Stream* stream) {
  if (!DataWithin(record, archive.Size()))
    return FailureTextWithReason(std::make_exception_ptr(DataPastTheEnd(record, archive.Size())));
  if (stream == nullptr) return {};  // stored
  if (!stream->failure.empty()) return stream->failure;
  if (stream->produced < record.size)
    return FailureTextWithReason(std::make_exception_ptr(InflatesShort(stream->produced, record.size)));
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
                           const std::function<std::string(uint32_t)>& resolve,
                           const VerifyOptions& options) {
  const RecordTable table = ReadRecordTable(archive);
  VerifyReport report;
  report.header_accepted = table.accepted;
  report.big_endian = table.big_endian;
  report.count = static_cast<uint32_t>(table.records.size());
  if (!table.accepted) return report;
  StreamTable streams(table.records, archive.Size());
  InflateAll(archive, streams, table.records.size(), options);
  for (uint32_t i = 0; i < table.records.size(); ++i) {
    const EntryRecord& record = table.records[i];
    report.claimed_bytes += record.size;
    std::string problem = CheckData(archive, record, streams.Of(i));
    if (!problem.empty()) report.findings.push_back({i, resolve(record.hash), std::move(problem)});
  }
  report.overlaps = FindDataOverlaps(table.records);
  FindDuplicateHashes(table.records, resolve, report.findings);
  if (!table.short_at) FindBytesInNoEntry(archive, table, report.findings);
  if (table.short_at)
    report.findings.push_back(
        {*table.short_at, {}, FailureTextWithReason(std::make_exception_ptr(ShortTableFailure(table, archive.Size())))});
  std::stable_sort(report.findings.begin(), report.findings.end(),
                   [](const VerifyFinding& a, const VerifyFinding& b) { return a.index < b.index; });
  return report;
}

}  // namespace zond
