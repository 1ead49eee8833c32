#include "cli/mount/files_ahead.h"

#include <exception>

namespace zond::cli {

FilesAhead::FilesAhead(const UnpackTree& tree, const std::vector<MountedArchive>& archives)
    : tree_(tree), archives_(archives), pushed_(tree.size()) {}

FilesAhead::~FilesAhead() { Stop(); }

void FilesAhead::Start(fuse_session* session) {
  session_ = session;
  thread_ = std::thread([this] { Work(); });
}

void FilesAhead::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void FilesAhead::ReadFromStart(uint32_t node) {
  pushed_[node].store(true, std::memory_order_relaxed);
  std::lock_guard<std::mutex> lock(mutex_);
  if (queue_.size() < 64) queue_.push_back(node);  // a reader far ahead of the thread: no more
  wake_.notify_one();
}

void FilesAhead::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    if (queue_.empty()) {
      wake_.wait(lock);
      continue;
    }
    const uint32_t node = queue_.front();
    queue_.pop_front();
    lock.unlock();
    PushAfter(node);
    lock.lock();
  }
}

void FilesAhead::PushAfter(uint32_t node) {
  const auto& siblings = tree_.node(tree_.node(node).parent).children;
  auto it = siblings.find(tree_.node(node).name);
  uint64_t bytes = 0;
  for (int files = 0; it != siblings.end() && files < kFilesAhead && bytes < kBytesAhead; ++files) {
    if (++it == siblings.end()) break;
    const uint32_t next = it->second;
    const TreeNode& file = tree_.node(next);
    if (file.folder) continue;
    const uint32_t size = archives_[file.archive].table->records[file.entry].size;
    if (size > kSmallFile || size == 0 || pushed_[next].exchange(true)) continue;
    Push(next, file, size);
    bytes += size;
  }
}

void FilesAhead::Push(uint32_t node, const TreeNode& file, uint32_t size) {
  try {
    if (buffer_.size() < size) buffer_.resize(size);
    archives_[file.archive].reads->Read(file.entry, 0, buffer_.data(), size);
  } catch (const std::exception&) {
    return;  // its own read reports what is wrong
  }
  fuse_bufvec bytes = FUSE_BUFVEC_INIT(size);
  bytes.buf[0].mem = buffer_.data();
  fuse_lowlevel_notify_store(session_, node + 1, 0, &bytes, FUSE_BUF_SPLICE_NONBLOCK);
}

}  // namespace zond::cli
