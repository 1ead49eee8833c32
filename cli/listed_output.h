// `zond unpack -v`: an entry output that lists each file once it is kept under its name (for
// an entry held back, when it is published), around the output that writes it. The paths are
// gathered from the workers' threads and printed on the calling thread (TakeListed), so the
// lines never interleave.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "archive/output/direct_output.h"
#include "archive/output/entry_output.h"

namespace zond::cli {

// The paths kept so far, shared by the outputs of one run. Safe from any thread.
class ListedFiles {
 public:
  void Add(std::string path);
  // The paths added since the last call, in the order they were kept.
  std::vector<std::string> Take();

 private:
  std::mutex mutex_;
  std::vector<std::string> paths_;
};

class ListedOutput : public EntryOutput {
 public:
  ListedOutput(std::unique_ptr<DirectOutput> inner, ListedFiles& listed)
      : inner_(std::move(inner)), listed_(listed) {}

  void MakeFolders(const EntryTarget& entry) override { inner_->MakeFolders(entry); }
  Sink& Open(const EntryTarget& entry) override;
  void Commit() override;
  void Drop(const std::string& message) override { inner_->Drop(message); }
  std::unique_ptr<HeldEntry> CommitLater() override;

 private:
  std::unique_ptr<DirectOutput> inner_;
  ListedFiles& listed_;
  std::string path_;  // of the entry open now
};

}  // namespace zond::cli
