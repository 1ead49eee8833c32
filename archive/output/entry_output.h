// The output seam of an unpack: where each entry's folders, file and bytes go. The window's run
// and every worker of the parallel unpacker write entries only through this interface, so
// the caller decides what "writing" is: files written now (DirectOutput), handed to a writer
// thread (FileWriterThread), kept in memory (testing::RecordingOutput), or anything else that
// keeps the contract below.
//
// Contract, per entry, on one thread: MakeFolders, Open, bytes to the returned sink (Append,
// AppendRange), then Commit; or Drop at any point, also before MakeFolders (an unsafe name).
// One entry is open at a time. Names are relative to the output's own root, which the output
// got from its maker: the unpacker never builds an output path.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "archive/inflate/sink.h"
#include "archive/output/output_path.h"

namespace zond {

// What an output is told about an entry.
struct EntryTarget {
  uint32_t index = 0;      // table index from 0
  std::string name;        // the resolved name, as shown; it has passed CheckSafeName
  OutputName output_name;  // relative to the root, this system's separators
  uint64_t size = 0;       // the bytes the entry will append
};

// An entry complete but not yet kept (EntryOutput::CommitLater). Publish keeps it under its
// final name, with Commit's failures; destroyed unpublished, nothing of it stays.
class HeldEntry {
 public:
  virtual ~HeldEntry() = default;
  virtual void Publish() = 0;
};

class EntryOutput {
 public:
  virtual ~EntryOutput() = default;
  // The folders of entry.output_name.folder_part. A folder that cannot be made is no failure
  // here: it shows when the file is opened.
  virtual void MakeFolders(const EntryTarget& entry) = 0;
  // The entry's file; its bytes go to the returned sink, valid until Commit or Drop. Fails
  // with "Cannot create file "%s". %s".
  virtual Sink& Open(const EntryTarget& entry) = 0;
  // The entry is complete: its file takes its final name. Fails as the sink's writes do.
  virtual void Commit() = 0;
  // The entry failed with `message`: nothing of it stays (an existing file keeps its bytes).
  virtual void Drop(const std::string& message) = 0;
  // Instead of Commit: the entry is complete (its data flushed, with Commit's write failures)
  // and is kept only when the result is published, so that a run can keep entries in table
  // order. Until then it may already stand under its name where that replaces nothing (its
  // withdrawal then leaves the name free again). An output that cannot hold an entry back
  // commits it now.
  virtual std::unique_ptr<HeldEntry> CommitLater();
};

inline std::unique_ptr<HeldEntry> EntryOutput::CommitLater() {
  struct Committed : HeldEntry {
    void Publish() override {}
  };
  Commit();
  return std::make_unique<Committed>();
}

}  // namespace zond
