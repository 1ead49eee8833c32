// `zond unpack -O`: the bytes of the chosen entries, one after the other in table order, to
// standard output, and nothing on disk. The entry output below takes no folders and commits
// nothing; a failed entry's bytes already written stay written (a stream cannot take them
// back), which the failure line then says.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include "archive/output/entry_output.h"
#include "archive/unpack/unpack_progress.h"
#include "cli/opened_archive.h"
#include "cli/table_order_run.h"

namespace zond::cli {

// Thrown by the sink once `out` has failed: no entry's failure but the end of the run. Not
// a std::exception on purpose, so that the per-entry handlers let it through.
struct StandardOutputLost {};

// Told the bytes written so far (inside entries too) at most about every 100 ms, on the
// writing thread.
using StreamProgress = std::function<void(uint64_t bytes)>;

class StandardOutputEntries : public EntryOutput {
 public:
  explicit StandardOutputEntries(std::ostream& out, StreamProgress progress = {});
  ~StandardOutputEntries() override;

  void MakeFolders(const EntryTarget&) override {}
  Sink& Open(const EntryTarget& entry) override;
  void Commit() override {}
  void Drop(const std::string&) override {}

 private:
  class StreamSink;
  std::unique_ptr<StreamSink> sink_;
};

// The jobs' bytes to `out` in order (RunInTableOrder). Nothing when `out` failed: the caller
// reports it as standard output's failure. `progress` (may be empty) is told the entries done
// and the bytes written at most about every 100 ms, and once at the end.
std::optional<UnpackResult> UnpackToStream(const OpenedArchive& archive,
                                           const std::vector<UnpackJob>& jobs, bool keep_going,
                                           std::ostream& out,
                                           const std::function<void(const UnpackProgress&)>& progress = {});

}  // namespace zond::cli
