// POSIX only: name bases that come from pipes (`--names <(cmd)`, `--names /dev/stdin`, a
// FIFO) are read to their end like files, not refused for lack of positioned reads.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/testing/test_folder.h"

namespace zond::platform {
namespace {

std::string PatternBytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 23);
  return bytes;
}

// Writes the bytes in pieces (more than a pipe holds at once) and closes the end.
void WriteAllAndClose(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t wrote = write(fd, bytes.data() + done, std::min<size_t>(7000, bytes.size() - done));
    if (wrote <= 0) break;
    done += static_cast<size_t>(wrote);
  }
  close(fd);
}

const size_t kSizes[] = {0, 1, 65537, 300001};

// A failing read must end the test, not kill it: writes to a closed pipe fail with EPIPE.
class ReadWholeFilePipe : public ::testing::Test {
 protected:
  void SetUp() override { signal(SIGPIPE, SIG_IGN); }
};

TEST_F(ReadWholeFilePipe, ReadsAPipeToItsEnd) {
  for (size_t size : kSizes) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string bytes = PatternBytes(size);
    std::thread writer(WriteAllAndClose, ends[1], bytes);
    std::string read;
    try {
      read = ReadWholeFile("/dev/fd/" + std::to_string(ends[0]));
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
    close(ends[0]);  // a writer still blocked (the read failed) gets an error, not a hang
    writer.join();
    EXPECT_EQ(read, bytes) << size;
  }
}

TEST_F(ReadWholeFilePipe, ReadsAFifoToItsEnd) {
  zond::testing::TestFolder dir;
  const std::string fifo = dir / "names.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (size_t size : kSizes) {
    const std::string bytes = PatternBytes(size);
    std::thread writer([&] { WriteAllAndClose(open(fifo.c_str(), O_WRONLY), bytes); });
    std::string read;
    try {
      read = ReadWholeFile(fifo);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
    writer.join();
    EXPECT_EQ(read, bytes) << size;
  }
}

}  // namespace
}  // namespace zond::platform
