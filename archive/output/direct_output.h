// The entry output that writes now, on the calling thread. Folders below the root are made and
// opened one name at a time without following links (a folder reached through a link that was
// there before is refused: "Cannot create file "%s". "..." is a symbolic link"); the root
// itself, as the caller names it, may be a link. Each file is written unnamed or under a
// temporary name in its final folder and takes its final name at Commit, so a dropped entry
// leaves no partial file and an existing file as it was. A file that is the archive being read
// (same identity, whatever the spelling) is never replaced, nor a read-only file unless the
// output was made to replace it.
//
// The folders in use are kept open in a small cache, so the entries of one folder cost no
// folder look-ups after the first. A large entry's whole blocks of zeros are left as holes
// (kSparseFrom; on Linux): always in a new file, so they read back as zeros also where an
// older file had other bytes. A stored range of a smaller one is copied inside the system
// from the archive file where the system can.
// The caches and the files held back share the process's limit of open files with the other
// outputs alive (MostAtOnce of them fit).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/output/entry_output.h"
#include "platform/files.h"

namespace zond {

class DirectOutput : public EntryOutput {
 public:
  // Entries of at least this many bytes are written sparse: their whole blocks of zeros are
  // left as holes (on Linux), which read back as zeros and take no room on disk.
  static constexpr uint64_t kSparseFrom = uint64_t{1} << 20;


  // root: the output folder; a separator is added when missing. Empty: the current folder.
  // read_only: whether a read-only file in the way is replaced. keep: the file that no entry
  // may replace (the archive being read).
  explicit DirectOutput(const std::string& root,
                        platform::ReadOnlyFiles read_only = platform::ReadOnlyFiles::kKept,
                        std::optional<platform::FileIdentity> keep = std::nullopt);
  // Into an output folder opened once by the caller and shared by every output of a run
  // (its workers'), so that the whole run writes into that one folder whatever its path names
  // meanwhile.
  explicit DirectOutput(std::shared_ptr<const platform::OutputFolder> root,
                        platform::ReadOnlyFiles read_only = platform::ReadOnlyFiles::kKept,
                        std::optional<platform::FileIdentity> keep = std::nullopt);
  ~DirectOutput() override;

  // How many outputs may write at once within the process's limit of open files, each with
  // its share (at least 1): a run gives no more workers than this their own output.
  static unsigned MostAtOnce();

  const std::string& root() const { return root_; }
  // root + folder part + file part.
  std::string PathOf(const EntryTarget& entry) const;

  void MakeFolders(const EntryTarget& entry) override;
  Sink& Open(const EntryTarget& entry) override;
  void Commit() override;
  void Drop(const std::string& message) override;
  // The file is complete; it keeps its final name when the returned entry is published.
  std::unique_ptr<HeldEntry> CommitLater() override;

 private:
  class FileSink;
  class HeldFile;
  struct CachedFolder {
    std::string folder_part;
    std::shared_ptr<const platform::OutputFolder> folder;
    uint64_t used = 0;
  };
  static constexpr size_t kCachedFolders = 64;

  // The open folder of a folder part, stepped into from the deepest one in the cache. Fails
  // with the reason alone.
  std::shared_ptr<const platform::OutputFolder> FolderOf(const std::string& folder_part);
  std::shared_ptr<const platform::OutputFolder> Cached(const std::string& folder_part);
  void Cache(const std::string& folder_part, std::shared_ptr<const platform::OutputFolder> folder);

  std::string root_;
  platform::ReadOnlyFiles read_only_;
  std::optional<platform::FileIdentity> keep_;
  std::shared_ptr<const platform::OutputFolder> root_folder_;
  std::optional<std::string> root_failure_;  // the reason the root could not be opened
  std::vector<CachedFolder> cache_;
  uint64_t uses_ = 0;
  std::unique_ptr<FileSink> file_;
  std::string folder_part_;  // of file_'s entry
};

}  // namespace zond
