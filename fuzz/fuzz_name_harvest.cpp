// Fuzz target: the name harvest on an archive of arbitrary bytes, the name base every other
// line of the fixed one, on one worker or two; and the path scanner on the raw bytes, whole and in
// pieces. Checks: every name found hashes to an unknown entry, once; the counts add up; the
// names by method add up; the scanner finds the same strings whatever the pieces, each one path-like.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "archive/format/byte_source.h"
#include "archive/names/content_signature.h"
#include "archive/names/name_candidates.h"
#include "archive/names/name_harvest.h"
#include "archive/names/path_scanner.h"
#include "fuzz/fuzz_names.h"
#include "fuzz/output_budget.h"
#include "fuzz/finding.h"
#include "namebase/hash_name.h"

namespace {

using zond::fuzzing::Abort;

std::vector<std::string> HalfTheNames() {
  std::vector<std::string> lines;
  const std::vector<std::string> all = zond::fuzzing::FuzzNameLines();
  for (size_t i = 0; i < all.size(); i += 2) lines.push_back(all[i]);
  return lines;
}

std::vector<std::string> Scan(const std::string& bytes, size_t piece) {
  std::vector<std::string> found;
  zond::PathScanner scanner([&found](const zond::FoundPath& f) {
    if (!zond::LooksLikePath(f.name)) Abort("the scanner gave a string that is no path");
    found.push_back(std::to_string(f.up) + (f.rooted ? "/" : ":") + std::string(f.name));
    for (const std::string& v : zond::NameVariants(f.name)) {
      if (v.size() > f.name.size()) Abort("a variant is longer than its name");
    }
    (void)zond::ContentAgreesWithExtension(f.name, f.name.size(), zond::NameExtension(f.name));
  });
  for (size_t at = 0; at < bytes.size(); at += piece)
    scanner.Feed(bytes.data() + at, std::min(piece, bytes.size() - at));
  scanner.Finish();
  return found;
}

// On the first kScannerBytes only: the scanner's state never reaches further back than a run.
constexpr size_t kScannerBytes = 1024;

void CheckScanner(const std::string& all) {
  if (all.empty()) return;
  const std::string bytes = all.substr(0, kScannerBytes);
  const size_t piece = 1 + static_cast<unsigned char>(bytes[0]) % 64;
  // The same strings; UTF-16LE runs may be reported later in pieces, so the order may differ.
  std::vector<std::string> pieces = Scan(bytes, piece), whole = Scan(bytes, bytes.size());
  std::sort(pieces.begin(), pieces.end());
  std::sort(whole.begin(), whole.end());
  if (pieces != whole)
    Abort("the scanner found other strings in pieces");
  (void)zond::GuessExtension(bytes, bytes.size());
  (void)zond::GuessExtension(bytes, bytes.size() + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const zond::NameBase names(HalfTheNames());
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CheckScanner(bytes);
  const zond::MemorySource archive(bytes);
  const zond::RecordTable table = zond::ReadRecordTable(archive);
  if (!table.accepted) return 0;
  if (!zond::fuzzing::WithinWorkBudget(table, size)) return 0;

  zond::HarvestOptions options;
  // Two workers for one input in 32: threads cost more than the work of a small archive.
  options.workers = size % 32 == 0 ? 2 : 1;
  const zond::HarvestResult r = zond::HarvestNames({{archive, table}}, names, options);
  std::set<uint32_t> unknown, named;
  for (const zond::EntryRecord& rec : table.records) {
    if (!names.Find(rec.hash)) unknown.insert(rec.hash);
  }
  for (const zond::HarvestedName& n : r.found) {
    if (zond::HashName(n.name) != n.hash) Abort("a name does not hash to its hash");
    if (!unknown.count(n.hash)) Abort("a name for an entry that is not unknown");
    if (!named.insert(n.hash).second) Abort("two names for one hash");
    if (zond::RefusedName(n.name)) Abort("a name that unpacking would refuse");
  }
  size_t by_method = 0;
  for (const zond::MethodFigures& m : r.methods) by_method += m.named;
  if (by_method != r.found.size()) Abort("the names by method do not add up to the names found");
  for (const zond::DoubtfulName& d : r.doubtful) {
    if (zond::HashName(d.name) != d.hash) Abort("a doubtful name does not hash to its hash");
    if (!unknown.count(d.hash) || named.count(d.hash)) Abort("a doubtful name for a hash that is named");
  }
  if (r.expected_wrong < 0) Abort("a negative count of wrong names");
  if (r.unknown_hashes != unknown.size()) Abort("unknown hashes miscounted");
  if (r.named_entries > r.unknown_entries) Abort("more entries named than unknown");
  return 0;
}
