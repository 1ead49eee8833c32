// Unpacks an archive on several worker threads with positioned reads (`zond unpack`), through
// the same per-entry code as the window's run (UnpackEntry into an entry output). The output
// tree does not depend on the number of workers: entries whose output paths collide (compared
// case-folded, and a file against a folder of the same name) go to one worker in table order,
// and without keep_going the files kept are exactly the entries before the first failing one
// in table order (each complete entry is held back, EntryOutput::CommitLater, until every
// entry before it is kept). Each worker writes through writer threads where cores are spare
// (FileWriterThread), or itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/format/archive_format.h"
#include "archive/format/byte_source.h"
#include "archive/format/record_table.h"
#include "archive/output/entry_output.h"
#include "archive/unpack/unpack_progress.h"
#include "archive/unpack/unpack_result.h"

namespace zond {

// The entry output of one writer of a worker, used on that writer's thread only (a
// DirectOutput of the output folder, for instance); called once per writer.
using MakeEntryOutput = std::function<std::unique_ptr<EntryOutput>()>;

struct ParallelUnpackOptions {
  MakeEntryOutput make_output;  // REQUIRES: set; called once per writer
  unsigned workers = 1;
  // The cores the run may keep busy, which decide the writer threads each worker gets (see
  // parallel_unpack.cpp); 0: the machine's.
  unsigned cores = 0;
  bool keep_going = false;
  // Which entries to write, by table index and resolved name; empty selects all. Called on
  // the calling thread, once per entry in table order, before any entry is written.
  std::function<bool(uint32_t index, const std::string& resolved_name)> select;
  // Called on the calling thread about every 100 ms while workers run, and once at the end.
  std::function<void(const UnpackProgress&)> progress;
};

// REQUIRES: table was read from archive and is accepted.
UnpackResult ParallelUnpack(const ByteSource& archive, const RecordTable& table,
                            const std::function<std::string(uint32_t)>& resolve,
                            const ParallelUnpackOptions& options);

}  // namespace zond
