// Builds ZOND archives that the reader reads back exactly, in either byte order: records in
// ascending hash order, each entry's data after the table in the same order, zlib-compressed
// when that makes it smaller and stored otherwise. Files are streamed, never held whole, and
// the archive is written under a temporary name and renamed only when complete. The files are
// compressed on all cores; the archive does not depend on how many.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/folder_walk.h"

namespace zond {

// One file to pack: its entry name, the hash that names it, and where its bytes are.
struct PackInput {
  std::string name;       // '/'-separated relative path
  uint32_t hash = 0;
  bool named = true;      // false for "__Unknown/HEX8[.EXT]", whose hash is the digits
  std::string path;       // the file on disk
};

// The hash an entry name packs under: the digits of "__Unknown/HEX8", also with an extension
// after them ("__Unknown/HEX8.dds", as `unpack --guess-ext` names it), else HashName(name).
PackInput MakePackInput(const std::string& name, const std::string& path);

// Every regular file under `folder`, named by its '/'-separated relative path; `skipped`
// (may be null) counts the rest. Fails with "Cannot open file "%s". %s" naming the folder or
// the item that cannot be read or looked at (one too deep for the system, for instance), so
// that no file is ever left out without a word.
std::vector<PackInput> CollectPackInputs(const std::string& folder,
                                         platform::SkippedFiles* skipped = nullptr);

// How far a pack has come: files packed and bytes of them read (inside files too).
struct PackProgress {
  uint64_t files_done = 0;
  uint64_t files_total = 0;
  uint64_t bytes_done = 0;
  uint64_t bytes_total = 0;  // the files' sizes as the walk found them
};

struct PackOptions {
  bool big_endian = false;
  int level = 9;         // zlib level 0-9
  unsigned workers = 0;  // files compressed at once; 0: one per core
};

// Called on the calling thread about every 100 ms while the files are packed, and once when
// they are.
using PackProgressReport = std::function<void(const PackProgress&)>;

struct PackResult {
  uint32_t count = 0;
  uint64_t archive_size = 0;
  uint32_t compressed = 0;             // entries stored as zlib streams
  std::vector<std::string> names;      // the named entries, in table order
};

// Writes the archive. Fails, writing nothing, on what the reader would misread: more than
// 65535 entries little-endian, a big-endian count that is a multiple of 65536, two names with
// one hash, a file of 4 GiB or more, data that would pass 4 GiB.
PackResult WriteArchive(std::vector<PackInput> inputs, const std::string& archive_path,
                        const PackOptions& options, const PackProgressReport& progress = {});

struct PlannedEntry {
  PackInput input;
  uint64_t size = 0;  // of the file now, before any compression
};

// What WriteArchive would pack, in table order, with the checks it makes before compressing
// (the count, the hashes, each file's size, as their failures); nothing is written. Whether
// the compressed data passes 4 GiB is known only once it is compressed.
std::vector<PlannedEntry> PlanArchive(std::vector<PackInput> inputs,
                                      const std::string& archive_path, const PackOptions& options);

}  // namespace zond
