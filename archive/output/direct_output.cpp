#include "archive/output/direct_output.h"

#include <algorithm>
#include <atomic>

#include "platform/failure.h"

namespace zond {
namespace {

// Finished files that wait for their final name keep their open handle (an unnamed file needs
// it) while fewer than this many do so in the process; the others take a temporary name.
constexpr int kMaxHeldHandles = 128;
std::atomic<int> held_handles{0};

// Open folders kept in the caches of all outputs of the process (one per worker); past this
// an output replaces its own least used ones.
constexpr int kCachedHandleBudget = 512;
std::atomic<int> cached_handles{0};

}  // namespace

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
// when it is never published), else waiting for Publish with its handle or, past the budget,
// under a temporary name.
class DirectOutput::HeldFile : public HeldEntry {
 public:
  explicit HeldFile(std::unique_ptr<FileSink> file) : file_(std::move(file)) {
    platform::AtomicOutputFile& out = file_->file();
    out.Finish(true);
    if (out.PlaceIfNew()) return;
    has_handle_ = held_handles.fetch_add(1) < kMaxHeldHandles;
    if (!has_handle_) {
      held_handles.fetch_sub(1);
      out.Finish(false);
    }
  }
  ~HeldFile() override {
    if (!published_) file_->file().Remove();  // the name is free again, as before
    file_.reset();
    if (has_handle_) held_handles.fetch_sub(1);
  }
  void Publish() override {
    file_->file().Place();
    published_ = true;
  }

 private:
  std::unique_ptr<FileSink> file_;
  bool has_handle_ = false;
  bool published_ = false;
};

DirectOutput::DirectOutput(const std::string& root, platform::ReadOnlyFiles read_only,
                           std::optional<platform::FileIdentity> keep)
    : root_(RootWithSeparator(root)), read_only_(read_only), keep_(keep) {}

DirectOutput::~DirectOutput() { cached_handles.fetch_sub(static_cast<int>(cache_.size())); }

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
  if (cache_.size() == kCachedFolders ||
      (!cache_.empty() && cached_handles.load() >= kCachedHandleBudget)) {
    // The least recently used one goes (its handle stays open while a held file needs it).
    cache_.erase(std::min_element(cache_.begin(), cache_.end(),
                                  [](const CachedFolder& a, const CachedFolder& b) {
                                    return a.used < b.used;
                                  }));
    cached_handles.fetch_sub(1);
  }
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
  return *file_;
}

void DirectOutput::Commit() {
  // The entry is over either way: a file that cannot take its name goes at once.
  const std::unique_ptr<FileSink> file = std::move(file_);
  if (file) file->file().Commit();
}

std::unique_ptr<HeldEntry> DirectOutput::CommitLater() {
  if (!file_) return EntryOutput::CommitLater();
  return std::make_unique<HeldFile>(std::move(file_));
}

void DirectOutput::Drop(const std::string& /*message*/) { file_.reset(); }

}  // namespace zond
