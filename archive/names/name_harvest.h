// Finds names for the unknown entries of archives in the archives' own data: game files name
// each other. Every entry is read (inflated in chunks, never held whole) on all workers, its
// path-like strings are taken (PathScanner), hashed with HashName, and kept when the hash is an
// unknown entry's. A string that stands in the data (verbatim) is taken as it is; its variants
// and the names built from parts (the string without leading folders, a file name in a known
// folder, a relative path in the folder of the entry that holds it) only when every unknown
// entry of that hash has content that agrees with the name's extension, and at most
// `max_other` of them. A name that unpacking would refuse is never taken. Names found give new
// known folders and name more entries whose relative paths can now be placed, so the rounds
// repeat until one finds nothing new.
//
// Chance hits: hashes are 32 bits, so C distinct candidates against U unknown hashes give
// about C x U / 2^32 false names by chance; the result carries C and that estimate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/format/byte_source.h"
#include "archive/format/record_table.h"
#include "namebase/name_base.h"

namespace zond {

struct HarvestArchive {
  const ByteSource& source;
  const RecordTable& table;
};

struct HarvestOptions {
  unsigned workers = 1;
  // Variants and names built from parts accepted at most (verbatim finds are not capped).
  size_t max_other = 1000;
  // Folder x file name candidates tried at most in one run.
  uint64_t max_derived = 20'000'000;
};

struct HarvestedName {
  std::string name;
  uint32_t hash = 0;
  bool verbatim = false;
};

struct HarvestFailure {
  size_t archive = 0;  // index in the list given
  uint32_t index = 0;  // table index from 0
  std::string message;
};

struct HarvestResult {
  std::vector<HarvestedName> found;  // in the order found, one per hash
  uint32_t unknown_entries = 0;      // of all the archives, before the harvest
  uint32_t unknown_hashes = 0;       // distinct
  uint32_t named_entries = 0;        // unknown entries that have a name now
  uint64_t candidates = 0;           // distinct hashes tried
  double expected_chance_hits = 0;   // candidates x unknown_hashes / 2^32
  uint32_t verbatim = 0;             // names found verbatim
  uint32_t other = 0;                // variants and names built from parts
  uint32_t refused_content = 0;      // other names whose entries' content disagrees
  uint32_t refused_cap = 0;          // other names over max_other
  uint32_t refused_unsafe = 0;       // names unpacking would refuse ("Unsafe file name")
  bool derived_capped = false;       // max_derived stopped the folder x file name tries
  uint32_t rounds = 0;
  std::vector<HarvestFailure> unreadable;  // entries whose data could not be read to the end
};

// REQUIRES: every table is accepted; the sources and tables outlive the call.
HarvestResult HarvestNames(const std::vector<HarvestArchive>& archives, const NameBase& names,
                           const HarvestOptions& options);

}  // namespace zond
