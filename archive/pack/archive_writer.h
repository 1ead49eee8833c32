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

// Every regular file under `folder` (a tree of any depth), named by its '/'-separated relative
// path, sorted by name; `skipped` (may be null) counts the rest. What cannot be read or looked
// at below the folder goes to `unreadable`, one "Cannot open file "%s". %s" each; without it
// the first such item fails the call, so that no file is ever left out without a word. Fails
// so too when the folder itself cannot be read.
std::vector<PackInput> CollectPackInputs(const std::string& folder,
                                         platform::SkippedFiles* skipped = nullptr,
                                         std::vector<std::string>* unreadable = nullptr);

// How far a pack has come: files packed and bytes of them read (inside files too).
struct PackProgress {
  uint64_t files_done = 0;
  uint64_t files_total = 0;
  uint64_t bytes_done = 0;
  uint64_t bytes_total = 0;  // the files' sizes as the plan found them
  std::vector<std::string> packed;  // the names of the files packed since the last report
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

struct PlannedEntry {
  PackInput input;
  uint64_t size = 0;  // of the file now, before any compression
};

struct PackPlan {
  std::vector<PlannedEntry> entries;  // in table order
  // Each a failure's message, in the order: the count, every two names with one hash, the
  // archive's place, each file that cannot be opened or holds 4 GiB or more. A plan packs
  // only without any.
  std::vector<std::string> problems;
};

// What WriteArchive would pack, in table order, and every problem it would meet before
// compressing, all of them at once: more than 65535 entries little-endian or a big-endian
// count that is a multiple of 65536 (then nothing else is looked at), two names with one hash,
// an archive that cannot be made where it goes, a file that cannot be opened, a file of 4 GiB
// or more. Each file is opened once for its size; nothing is written. Whether the compressed
// data passes 4 GiB is known only once it is compressed.
PackPlan PlanArchive(std::vector<PackInput> inputs, const std::string& archive_path,
                     const PackOptions& options);

// Writes the archive of a plan without problems. Fails, writing nothing, when a file cannot be
// read after all or grows to 4 GiB, or the data would pass 4 GiB.
PackResult WritePlannedArchive(const PackPlan& plan, const std::string& archive_path,
                               const PackOptions& options, const PackProgressReport& progress = {});
// PlanArchive, then WritePlannedArchive; a plan with problems fails with the first.
PackResult WriteArchive(std::vector<PackInput> inputs, const std::string& archive_path,
                        const PackOptions& options, const PackProgressReport& progress = {});

}  // namespace zond
