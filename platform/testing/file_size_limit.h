// Tests on POSIX only: a lower file size limit for the process makes the system cut a write
// short, as a full disk would. SIGXFSZ is ignored meanwhile, so that the write fails with
// EFBIG instead of ending the process. The limit holds for every thread.
#pragma once

#include <csignal>

#include <sys/resource.h>

namespace zond::testing {

// Lowers the limit to `bytes` for the object's lifetime.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*old_handler_)(int) = nullptr;
};

}  // namespace zond::testing
