// POSIX only: a file size limit makes the system cut a write short, as a full disk would.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include <sys/resource.h>

#include "platform/failure.h"
#include "platform/files.h"
#include "platform/test_folder.h"

namespace zond::platform {
namespace {

// Lowers the process's file size limit for its lifetime; SIGXFSZ is ignored so that the write
// fails with EFBIG instead of ending the process.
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

 private:
  rlimit saved_{};
  void (*old_handler_)(int) = nullptr;
};

TEST(AtomicOutputFile, ShortWriteFailsAndLeavesTheOldFile) {
  zond::testing::TestFolder dir;
  const std::string path = dir.Write("big.bin", "old");
  const std::string data(10000, 'x');
  try {
    AtomicOutputFile file(path);
    const FileSizeLimit limit(4096);
    file.Write(data.data(), data.size());
    ADD_FAILURE() << "the write was not cut short";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), kStreamWriteError);
  }
  EXPECT_EQ(zond::testing::TestFolder::Read(path), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace zond::platform
