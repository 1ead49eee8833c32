// Checks a whole archive: reads every entry's data to its end and reports what unpacking it
// would meet, plus what the reader lets pass silently: data past the end of the file, data
// that inflates short, bad data or trailers, a preset dictionary, and duplicate hashes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/format/archive_format.h"
#include "archive/format/byte_source.h"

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
};

// Reads the header and every record; a record table that ends early is a finding at the
// first missing record, and ends the check. `resolve` names entries in the findings.
VerifyReport VerifyArchive(const ByteSource& archive,
                           const std::function<std::string(uint32_t)>& resolve);

}  // namespace zond
