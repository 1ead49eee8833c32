// The entry output that writes now, on the calling thread: folders made under the root (from
// the top down), each file written under a temporary name in its final folder and renamed by
// Commit, so a dropped entry leaves no partial file and an existing file as it was. A
// read-only file in the way fails the entry unless the output was made to replace it.
#pragma once

#include <memory>
#include <string>

#include "archive/entry_output.h"
#include "platform/files.h"

namespace zond {

class DirectOutput : public EntryOutput {
 public:
  // root: the output folder; a separator is added when missing. Empty: the current folder.
  explicit DirectOutput(const std::string& root,
                        platform::ReadOnlyFiles read_only = platform::ReadOnlyFiles::kKept);
  ~DirectOutput() override;

  const std::string& root() const { return root_; }
  // root + folder part + file part.
  std::string PathOf(const EntryTarget& entry) const;

  void MakeFolders(const EntryTarget& entry) override;
  Sink& Open(const EntryTarget& entry) override;
  void Commit() override;
  void Drop(const std::string& message) override;
  std::unique_ptr<HeldEntry> CommitLater() override;

 private:
  class FileSink;
  std::string root_;
  platform::ReadOnlyFiles read_only_;
  std::unique_ptr<FileSink> file_;
};

}  // namespace zond
