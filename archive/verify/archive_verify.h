// Checks a whole archive: reads every entry's data to its end and reports what unpacking it
// would meet, plus what the reader lets pass silently: data past the end of the file, data
// that inflates short, bad data or trailers, a preset dictionary, and duplicate hashes; and
// notes what is no fault but worth a word: entries that share packed data, the total the
// entries claim. The streams are inflated on several threads, each distinct one once: entries
// with the same data (the same offset and packed size) share one inflation, so a table of
// thousands of records over one stream costs one pass over it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/format/archive_format.h"
#include "archive/format/byte_source.h"
#include "archive/verify/byte_coverage.h"

namespace zond {

struct VerifyFinding {
  uint32_t index = 0;  // table index from 0
  std::string name;    // resolved name of the entry
  std::string text;    // what is wrong
};

struct VerifyReport {
  bool header_accepted = false;
  bool big_endian = false;
  uint32_t count = 0;     // records checked
  std::vector<VerifyFinding> findings;
  uint64_t claimed_bytes = 0;  // the entries' sizes added up: what unpacking would write
  DataOverlaps overlaps;
};

// How far a check has come: entries checked, and packed bytes of the streams read.
struct VerifyProgress {
  uint64_t entries_done = 0;
  uint64_t entries_total = 0;
  uint64_t bytes_done = 0;
  uint64_t bytes_total = 0;  // the distinct streams' packed sizes
};

struct VerifyOptions {
  unsigned workers = 1;  // streams inflated at once; 0: one per core
  // Called on the calling thread about every 100 ms while the streams are read, and once when
  // they are. May be empty.
  std::function<void(const VerifyProgress&)> progress;
};

// Reads the header and every record; a record table that ends early is a finding at the
// first missing record, and ends the check. `resolve` names entries in the findings. The
// findings come in table order whatever the number of workers. A read error is a finding
// with the system's reason ("Stream read error (Input/output error)").
VerifyReport VerifyArchive(const ByteSource& archive,
                           const std::function<std::string(uint32_t)>& resolve,
                           const VerifyOptions& options = {});

}  // namespace zond
