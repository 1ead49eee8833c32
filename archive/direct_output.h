// The entry output that writes now, on the calling thread: folders made under the root (from
// the top down), each file written under a temporary name in its final folder and renamed by
// Commit, so a dropped entry leaves no partial file and an existing file as it was.
#pragma once

#include <memory>
#include <string>

#include "archive/entry_output.h"

namespace zond {

class DirectOutput : public EntryOutput {
 public:
  // root: the output folder; a separator is added when missing. Empty: the current folder.
  explicit DirectOutput(const std::string& root);
  ~DirectOutput() override;

  const std::string& root() const { return root_; }
  // root + folder part + file part.
  std::string PathOf(const EntryTarget& entry) const;

  void MakeFolders(const EntryTarget& entry) override;
  Sink& Open(const EntryTarget& entry) override;
  void Commit() override;
  void Drop(const std::string& message) override;

 private:
  class FileSink;
  std::string root_;
  std::unique_ptr<FileSink> file_;
};

}  // namespace zond
