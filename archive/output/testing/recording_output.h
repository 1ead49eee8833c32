// Test-only entry output that keeps everything in memory: every call in order, and the bytes
// of every committed file under its '/'-separated relative name. A run's tests need no
// temporary folder with it unless the file system itself is the point.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archive/output/entry_output.h"

namespace zond::testing {

class RecordingOutput : public EntryOutput {
 public:
  void MakeFolders(const EntryTarget& entry) override;
  Sink& Open(const EntryTarget& entry) override;
  void Commit() override;
  void Drop(const std::string& message) override;

  // The names of the committed files, sorted, one a line (as TestFolder::ListFiles).
  std::string ListFiles() const;

  // "folders F", "open NAME", "commit NAME", "drop MESSAGE"; names '/'-separated.
  std::vector<std::string> events;
  std::map<std::string, std::string> files;

 private:
  std::string open_name_;
  std::unique_ptr<MemorySink> sink_;
};

}  // namespace zond::testing
