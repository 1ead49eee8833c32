// Tests on POSIX only: a lower limit of open files for the process (ulimit -n), as a user may
// set it. The soft limit is raised to the hard one first (what the output does once per
// process), so that the lowered one is the one the code under test sees.
#pragma once

#include <sys/resource.h>

#include "platform/files.h"

namespace zond::testing {

// Lowers the soft limit to `files` for the object's lifetime.
class OpenFileLimit {
 public:
  explicit OpenFileLimit(rlim_t files) {
    platform::OpenFileLimit();
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = files;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  ~OpenFileLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
  OpenFileLimit(const OpenFileLimit&) = delete;
  OpenFileLimit& operator=(const OpenFileLimit&) = delete;

 private:
  rlimit saved_{};
};

}  // namespace zond::testing
