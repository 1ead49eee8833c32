#include "archive/diff/archive_diff.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "archive/access/archive_reads.h"
#include "platform/failure.h"

namespace zond {
namespace {

constexpr size_t kComparePiece = size_t{1} << 20;

// The records by hash; of a hash given twice, the later record.
std::map<uint32_t, uint32_t> ByHash(const RecordTable& table) {
  std::map<uint32_t, uint32_t> by_hash;
  for (uint32_t i = 0; i < table.records.size(); ++i) by_hash[table.records[i].hash] = i;
  return by_hash;
}

// The bytes [offset, offset + n) of the source, all of them or "Stream read error".
std::string BytesAt(const ByteSource& source, uint64_t offset, size_t n) {
  std::string bytes(n, '\0');
  if (source.ReadAt(offset, bytes.data(), n) != n) throw Failure(kStreamReadError);
  return bytes;
}

// The packed bytes of two entries of equal packed size, compared piece by piece; the check
// value at the end first, where a changed compressed entry differs almost always.
bool PackedBytesEqual(const DiffSide& a, const EntryRecord& ra, const DiffSide& b, const EntryRecord& rb) {
  const uint64_t n = ra.zsize;
  if (!IsStored(ra) && n >= 4 &&
      BytesAt(a.source, uint64_t{ra.offset} + n - 4, 4) != BytesAt(b.source, uint64_t{rb.offset} + n - 4, 4)) {
    return false;
  }
  for (uint64_t at = 0; at < n; at += kComparePiece) {
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(kComparePiece, n - at));
    if (BytesAt(a.source, ra.offset + at, piece) != BytesAt(b.source, rb.offset + at, piece)) return false;
  }
  return true;
}

// The unpacked bytes of two entries of equal size, read through their archives' reads.
bool ContentEqual(ArchiveReads& a, uint32_t ia, ArchiveReads& b, uint32_t ib, uint32_t size) {
  std::string pa(kComparePiece, '\0');
  std::string pb(kComparePiece, '\0');
  for (uint64_t at = 0; at < size; at += kComparePiece) {
    const size_t n = a.Read(ia, at, pa.data(), kComparePiece);
    if (b.Read(ib, at, pb.data(), kComparePiece) != n || std::memcmp(pa.data(), pb.data(), n) != 0)
      return false;
  }
  return true;
}

}  // namespace

std::vector<EntryDiff> DiffArchives(const DiffSide& old_side, const DiffSide& new_side, bool content) {
  const std::map<uint32_t, uint32_t> olds = ByHash(old_side.table);
  const std::map<uint32_t, uint32_t> news = ByHash(new_side.table);
  // Small budgets: each entry is read once, in order.
  InflationMemory memory(size_t{4} << 20, size_t{1} << 20, size_t{2} << 20);
  ArchiveReads old_reads(old_side.source, old_side.table, memory);
  ArchiveReads new_reads(new_side.source, new_side.table, memory);
  std::vector<EntryDiff> diffs;
  auto o = olds.begin();
  auto n = news.begin();
  while (o != olds.end() || n != news.end()) {
    EntryDiff diff;
    if (n == news.end() || (o != olds.end() && o->first < n->first)) {
      diff = {o->first, DiffStatus::kRemoved, old_side.table.records[o->second], std::nullopt};
      ++o;
    } else if (o == olds.end() || n->first < o->first) {
      diff = {n->first, DiffStatus::kAdded, std::nullopt, new_side.table.records[n->second]};
      ++n;
    } else {
      const EntryRecord& a = old_side.table.records[o->second];
      const EntryRecord& b = new_side.table.records[n->second];
      diff = {o->first, DiffStatus::kSame, a, b};
      diff.size_differs = a.size != b.size;
      diff.zsize_differs = a.zsize != b.zsize;
      // Told only where the sizes leave it open; the same packed bytes hold the same data.
      const bool same_packing = !diff.size_differs && !diff.zsize_differs &&
                                PackedBytesEqual(old_side, a, new_side, b);
      if (content) {
        diff.data_differs = !diff.size_differs && !same_packing &&
                            !ContentEqual(old_reads, o->second, new_reads, n->second, a.size);
      } else {
        diff.data_differs = !diff.size_differs && !diff.zsize_differs && !same_packing;
      }
      if (diff.size_differs || diff.zsize_differs || diff.data_differs) diff.status = DiffStatus::kChanged;
      ++o;
      ++n;
    }
    diffs.push_back(diff);
  }
  return diffs;
}

DiffCounts CountDiffs(const std::vector<EntryDiff>& diffs) {
  DiffCounts counts;
  for (const EntryDiff& d : diffs) {
    switch (d.status) {
      case DiffStatus::kAdded: ++counts.added; break;
      case DiffStatus::kRemoved: ++counts.removed; break;
      case DiffStatus::kChanged: ++counts.changed; break;
      case DiffStatus::kSame: ++counts.same; break;
    }
  }
  return counts;
}

}  // namespace zond
