#include "cli/mount/files_ahead.h"

#include <exception>

namespace zond::cli {

FilesAhead::FilesAhead(const UnpackTree& tree, const std::vector<MountedArchive>& archives)
    : tree_(tree), archives_(archives), pushed_(tree.size()) {}

FilesAhead::~FilesAhead() { Stop(); }

void FilesAhead::Start(fuse_session* session) {
  session_ = session;
  for (int i = 0; i < kThreads; ++i) threads_.emplace_back([this] { Work(); });
}

void FilesAhead::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

void FilesAhead::ReadFromStart(uint32_t node) {
  pushed_[node].store(true, std::memory_order_relaxed);
  std::lock_guard<std::mutex> lock(mutex_);
  QueueAfter(node);
  wake_.notify_all();
}

void FilesAhead::QueueAfter(uint32_t node) {
  uint64_t bytes = 0;
  int files = 0;
  // Folders count too, so that a tree of long chains of folders with a file at the end of
  // each costs a read a bounded walk, not 64 chains.
  int steps = 0;
  for (uint32_t next = tree_.NextInWalk(node); next != UnpackTree::kNoChild && files < kFilesAhead &&
                                               bytes < kBytesAhead && ++steps <= kStepsAhead;
       next = tree_.NextInWalk(next)) {
    const TreeNode& file = tree_.node(next);
    if (file.folder) continue;
    // The window is the reader's next bytes, pushed already or not, large files too.
    const uint32_t size = archives_[file.archive].table->records[file.entry].size;
    ++files;
    bytes += size;
    if (size > kSmallFile || size == 0 || pushed_[next].exchange(true)) continue;
    queue_.push_back(next);
  }
  // A reader far ahead of the threads (head -c 1 of every file): the files it has passed go
  // unpushed, so that the work stays near where it reads.
  while (queue_.size() > static_cast<size_t>(kFilesAhead)) {
    pushed_[queue_.front()].store(false, std::memory_order_relaxed);
    queue_.pop_front();
  }
}

void FilesAhead::Work() {
  std::vector<char> buffer;
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    if (queue_.empty()) {
      wake_.wait(lock);
      continue;
    }
    const uint32_t node = queue_.front();
    queue_.pop_front();
    lock.unlock();
    Push(node, buffer);
    lock.lock();
  }
}

void FilesAhead::Push(uint32_t node, std::vector<char>& buffer) {
  const TreeNode& file = tree_.node(node);
  const uint32_t size = archives_[file.archive].table->records[file.entry].size;
  try {
    if (buffer.size() < size) buffer.resize(size);
    archives_[file.archive].reads->Read(file.entry, 0, buffer.data(), size);
  } catch (const std::exception&) {
    return;  // its own read reports what is wrong
  }
  fuse_bufvec bytes = FUSE_BUFVEC_INIT(size);
  bytes.buf[0].mem = buffer.data();
  fuse_lowlevel_notify_store(session_, node + 1, 0, &bytes, FUSE_BUF_SPLICE_NONBLOCK);
}

}  // namespace zond::cli
