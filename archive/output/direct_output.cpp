#include "archive/output/direct_output.h"

#include <algorithm>
#include <atomic>

#include "platform/failure.h"

namespace zond {
namespace {

// The process's open files are shared out under its limit (ulimit -n), so that any number of
// outputs at once fails no sooner than one would. Each output holds a few files of its own;
// what is left is shared by every output: folders kept open in the caches, finished files
// that wait for their final name with their handle, and the folders of such files. Past its
// share a cache drops its least used folder and a waiting file lets go of its handle and its
// folder (found again from the output folder when the file is named).

// Files the process holds besides the outputs' (standard streams, the archive, the name base,
// the output folder itself, what the libraries open), with room to spare.
constexpr size_t kReservedFiles = 32;
// What one output holds outside the shared pools: the file it writes, that file's folder, and
// the two folders of a step down its walk.
constexpr size_t kFilesPerOutput = 4;
// The pools' sizes however high the limit.
constexpr size_t kMostCached = 512;
constexpr size_t kMostHeldHandles = 128;
constexpr size_t kMostHeldFolders = 4096;

std::atomic<size_t> live_outputs{0};
std::atomic<size_t> cached_handles{0};
std::atomic<size_t> held_handles{0};
std::atomic<size_t> held_folders{0};

struct Pools {
  size_t cached;
  size_t held_handles;
  size_t held_folders;
};

// The pools as the limit and the outputs alive now leave them.
Pools PoolsNow() {
  const size_t limit = platform::OpenFileLimit();
  const size_t own = kReservedFiles + std::max<size_t>(live_outputs.load(), 1) * kFilesPerOutput;
  const size_t pool = limit > own ? limit - own : 0;
  return {std::min(kMostCached, pool / 2), std::min(kMostHeldHandles, pool / 4),
          std::min(kMostHeldFolders, pool / 4)};
}

// One place in a pool of `size`, when there is one left.
bool TakeOne(std::atomic<size_t>& count, size_t size) {
  if (count.fetch_add(1) < size) return true;
  count.fetch_sub(1);
  return false;
}

}  // namespace

unsigned DirectOutput::MostAtOnce() {
  const size_t limit = platform::OpenFileLimit();
  // Each leaves at least two files to the shared pools.
  const size_t most = limit > kReservedFiles ? (limit - kReservedFiles) / (kFilesPerOutput + 2) : 1;
  return static_cast<unsigned>(std::clamp<size_t>(most, 1, 1u << 16));
}

// One entry's file: platform::AtomicOutputFile, with its failures. A large entry's whole blocks
// of zeros become holes; a stored range of a small one is copied inside the system where it
// can be.
class DirectOutput::FileSink : public Sink {
 public:
  FileSink(std::shared_ptr<const platform::OutputFolder> folder, const std::string& name,
           platform::ReadOnlyFiles read_only, const std::optional<platform::FileIdentity>& keep,
           uint64_t size)
      : file_(std::move(folder), name, read_only, keep) {
    if (size >= kSparseFrom) file_.SkipZeroBlocks();
  }
  void Append(const char* data, size_t n) override { file_.Write(data, n); }
  void AppendRange(const ByteSource& source, uint64_t offset, uint64_t count) override {
    const uint64_t copied = source.File() ? file_.CopyFrom(*source.File(), offset, count) : 0;
    if (copied < count) Sink::AppendRange(source, offset + copied, count - copied);
  }
  void Restart() override { file_.Rewind(); }
  platform::AtomicOutputFile& file() { return file_; }

 private:
  platform::AtomicOutputFile file_;
};

// A complete file held back: in place at once where no file has its name (and removed again
// when it is never published), else waiting for Publish with its handle or, past the pool,
// under a temporary name. Past the pool of held folders it lets go of its folder too, and
// finds it again from the output folder, without following a link, when it needs it.
class DirectOutput::HeldFile : public HeldEntry {
 public:
  HeldFile(std::unique_ptr<FileSink> file, std::shared_ptr<const platform::OutputFolder> root,
           std::string folder_part)
      : file_(std::move(file)), root_(std::move(root)), folder_part_(std::move(folder_part)) {
    platform::AtomicOutputFile& out = file_->file();
    out.Finish(true);
    const bool placed = out.PlaceIfNew();
    const Pools pools = PoolsNow();
    has_folder_ = TakeOne(held_folders, pools.held_folders);
    if (!placed) {
      has_handle_ = has_folder_ && TakeOne(held_handles, pools.held_handles);
      if (!has_handle_) out.Finish(false);
    }
    if (!has_folder_) out.ReleaseFolder();
  }
  ~HeldFile() override {
    if (!published_) {
      try {
        RegainFolder();
        file_->file().Remove();  // the name is free again, as before
      } catch (const Failure&) {
        // The folder is gone or replaced: what is left there is no longer the run's to remove.
      }
    }
    file_.reset();
    GiveBackPlaces();
  }
  void Publish() override {
    RegainFolder();
    file_->file().Place();
    published_ = true;
    // Named, it needs no folder any more: a run may keep many named ones a while.
    file_->file().ReleaseFolder();
    GiveBackPlaces();
  }

 private:
  // The folder let go of, stepped into again from the output folder. Fails with "Cannot
  // create file" and the reason.
  void RegainFolder() {
    if (has_folder_ || regained_) return;
    std::shared_ptr<const platform::OutputFolder> folder;
    try {
      folder = root_->Below(folder_part_);
    } catch (const Failure& failure) {
      throw Failure(CannotCreateFileMessage(platform::AbsolutePath(root_->path() + folder_part_),
                                            failure.what()));
    }
    file_->file().RegainFolder(std::move(folder));
    regained_ = true;
  }

  void GiveBackPlaces() {
    if (has_handle_) held_handles.fetch_sub(1);
    if (has_folder_) held_folders.fetch_sub(1);
    has_handle_ = has_folder_ = false;
  }

  std::unique_ptr<FileSink> file_;
  std::shared_ptr<const platform::OutputFolder> root_;
  std::string folder_part_;
  bool has_handle_ = false;
  bool has_folder_ = false;
  bool regained_ = false;
  bool published_ = false;
};

DirectOutput::DirectOutput(const std::string& root, platform::ReadOnlyFiles read_only,
                           std::optional<platform::FileIdentity> keep)
    : root_(RootWithSeparator(root)), read_only_(read_only), keep_(keep) {
  live_outputs.fetch_add(1);
}

DirectOutput::DirectOutput(std::shared_ptr<const platform::OutputFolder> root,
                           platform::ReadOnlyFiles read_only,
                           std::optional<platform::FileIdentity> keep)
    : root_(root->path()), read_only_(read_only), keep_(keep), root_folder_(std::move(root)) {
  live_outputs.fetch_add(1);
}

DirectOutput::~DirectOutput() {
  cached_handles.fetch_sub(cache_.size());
  live_outputs.fetch_sub(1);
}

std::string DirectOutput::PathOf(const EntryTarget& entry) const {
  return root_ + entry.output_name.folder_part + entry.output_name.file_part;
}

std::shared_ptr<const platform::OutputFolder> DirectOutput::Cached(const std::string& folder_part) {
  for (CachedFolder& cached : cache_) {
    if (cached.folder_part == folder_part) {
      cached.used = ++uses_;
      return cached.folder;
    }
  }
  return nullptr;
}

void DirectOutput::Cache(const std::string& folder_part,
                         std::shared_ptr<const platform::OutputFolder> folder) {
  const size_t pool = PoolsNow().cached;
  while (!cache_.empty() && (cache_.size() == kCachedFolders || cached_handles.load() >= pool)) {
    // The least recently used one goes (its handle stays open while a held file needs it).
    cache_.erase(std::min_element(cache_.begin(), cache_.end(),
                                  [](const CachedFolder& a, const CachedFolder& b) {
                                    return a.used < b.used;
                                  }));
    cached_handles.fetch_sub(1);
  }
  if (cached_handles.load() >= pool) return;  // this output's share is taken by the others'
  cache_.push_back({folder_part, std::move(folder), ++uses_});
  cached_handles.fetch_add(1);
}

std::shared_ptr<const platform::OutputFolder> DirectOutput::FolderOf(const std::string& folder_part) {
  if (!root_folder_) {
    if (root_failure_) throw Failure(*root_failure_);
    try {
      root_folder_ = platform::OutputFolder::OpenRoot(root_);
    } catch (const Failure& failure) {
      root_failure_ = failure.what();
      throw;
    }
  }
  if (folder_part.empty()) return root_folder_;
  if (std::shared_ptr<const platform::OutputFolder> folder = Cached(folder_part)) return folder;
  // From the deepest cached folder above, one name at a time.
  std::shared_ptr<const platform::OutputFolder> folder = root_folder_;
  size_t start = 0;
  for (size_t end = folder_part.size() - 1; end > 0; --end) {
    if (folder_part[end - 1] != platform::PathSeparator()) continue;
    if (std::shared_ptr<const platform::OutputFolder> above = Cached(folder_part.substr(0, end))) {
      folder = std::move(above), start = end;
      break;
    }
  }
  while (start < folder_part.size()) {
    const size_t end = folder_part.find(platform::PathSeparator(), start);
    folder = folder->Child(folder_part.substr(start, end - start));
    start = end + 1;
    Cache(folder_part.substr(0, start), folder);
  }
  return folder;
}

void DirectOutput::MakeFolders(const EntryTarget& entry) {
  // A folder that cannot be made fails the entry when its file is opened.
  try {
    FolderOf(entry.output_name.folder_part);
  } catch (const Failure&) {
  }
}

Sink& DirectOutput::Open(const EntryTarget& entry) {
  file_.reset();
  std::shared_ptr<const platform::OutputFolder> folder;
  try {
    folder = FolderOf(entry.output_name.folder_part);
  } catch (const Failure& failure) {
    throw Failure(CannotCreateFileMessage(platform::AbsolutePath(PathOf(entry)), failure.what()));
  }
  file_ = std::make_unique<FileSink>(std::move(folder), entry.output_name.file_part,
                                      read_only_, keep_, entry.size);
  folder_part_ = entry.output_name.folder_part;
  return *file_;
}

void DirectOutput::Commit() {
  // The entry is over either way: a file that cannot take its name goes at once.
  const std::unique_ptr<FileSink> file = std::move(file_);
  if (file) file->file().Commit();
}

std::unique_ptr<HeldEntry> DirectOutput::CommitLater() {
  if (!file_) return EntryOutput::CommitLater();
  return std::make_unique<HeldFile>(std::move(file_), root_folder_, folder_part_);
}

void DirectOutput::Drop(const std::string& /*message*/) { file_.reset(); }

}  // namespace zond
