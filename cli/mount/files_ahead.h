// The small files after one just read, handed to the kernel's page cache ahead of their
// reads (zond mount). Readers of a tree (cat, grep -r, diff -r, tar) take the files of a
// folder in its order, and a small file costs a round trip through the kernel for its one
// read; so once a file is read from its start, the small files after it in its folder are
// stored into the kernel's cache (fuse_lowlevel_notify_store), a few MiB ahead, on a thread of
// their own: their reads are then served by the kernel alone. A file is pushed at most once;
// one whose bytes cannot be read is left to its own read, which reports it.
#pragma once

#ifndef FUSE_USE_VERSION
#define FUSE_USE_VERSION 312
#endif
#include <fuse_lowlevel.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/mount/fuse_mount.h"

namespace zond::cli {

class FilesAhead {
 public:
  static constexpr uint32_t kSmallFile = 1 << 20;
  static constexpr uint64_t kBytesAhead = 4 << 20;
  static constexpr int kFilesAhead = 32;

  // REQUIRES: tree and archives outlive this.
  FilesAhead(const UnpackTree& tree, const std::vector<MountedArchive>& archives);
  ~FilesAhead();
  FilesAhead(const FilesAhead&) = delete;
  FilesAhead& operator=(const FilesAhead&) = delete;

  // The thread starts; it stores into the session's kernel cache.
  void Start(fuse_session* session);
  // The thread ends (before the session goes).
  void Stop();
  // A file was read from its start: what follows it in its folder may be pushed.
  void ReadFromStart(uint32_t node);
  bool Pushed(uint32_t node) const { return pushed_[node].load(std::memory_order_relaxed); }

 private:
  void Work();
  void PushAfter(uint32_t node);
  void Push(uint32_t node, const TreeNode& file, uint32_t size);

  const UnpackTree& tree_;
  const std::vector<MountedArchive>& archives_;
  std::vector<std::atomic<bool>> pushed_;
  fuse_session* session_ = nullptr;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<uint32_t> queue_;
  bool stopping_ = false;
  std::vector<char> buffer_;
  std::thread thread_;
};

}  // namespace zond::cli
