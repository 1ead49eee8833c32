// The small files after one just read, handed to the kernel's page cache ahead of their
// reads (zond mount). Readers of a tree (cat, grep -r, diff -r, tar) take its files in the
// order of its walk (UnpackTree::NextInWalk), and a small file costs a round trip through the
// kernel for its one read; so once a file is read from its start, the small files after it in
// the walk are stored into the kernel's cache (fuse_lowlevel_notify_store), a few MiB ahead,
// by a few threads of their own at once: their reads are then served by the kernel alone, and
// their inflation goes on beside the reader's. A file is pushed at most once; one whose bytes cannot
// be read is left to its own read, which reports it.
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
  static constexpr uint64_t kBytesAhead = 8 << 20;
  static constexpr int kFilesAhead = 64;
  static constexpr int kStepsAhead = 1024;  // files and folders looked at after a read
  static constexpr int kThreads = 3;

  // REQUIRES: tree and archives outlive this.
  FilesAhead(const UnpackTree& tree, const std::vector<MountedArchive>& archives);
  ~FilesAhead();
  FilesAhead(const FilesAhead&) = delete;
  FilesAhead& operator=(const FilesAhead&) = delete;

  // The threads start; they store into the session's kernel cache.
  void Start(fuse_session* session);
  // The threads end (before the session goes).
  void Stop();
  // A file was read from its start: what follows it in its folder may be pushed.
  void ReadFromStart(uint32_t node);

 private:
  void Work();
  // With mutex_ held: the small files among the next ones after node in the walk that are not
  // pushed yet, to the queue.
  void QueueAfter(uint32_t node);
  void Push(uint32_t node, std::vector<char>& buffer);

  const UnpackTree& tree_;
  const std::vector<MountedArchive>& archives_;
  std::vector<std::atomic<bool>> pushed_;
  fuse_session* session_ = nullptr;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<uint32_t> queue_;  // files to push, in the reader's order
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace zond::cli
