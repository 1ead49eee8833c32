// POSIX only: a file size limit makes the system cut a write short, as a full disk would.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/failure.h"
#include "platform/testing/file_size_limit.h"
#include "platform/files.h"
#include "platform/testing/test_folder.h"

namespace zond::platform {
namespace {

TEST(AtomicOutputFile, ShortWriteFailsAndLeavesTheOldFile) {
  zond::testing::TestFolder dir;
  const std::string path = dir.Write("big.bin", "old");
  const std::string data(10000, 'x');
  try {
    AtomicOutputFile file(path);
    const zond::testing::FileSizeLimit limit(4096);
    file.Write(data.data(), data.size());
    ADD_FAILURE() << "the write was not cut short";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), kStreamWriteError);
  }
  EXPECT_EQ(zond::testing::ReadFileBytes(path), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// The rename gives the name to the new file: another name of the old file (a hard link)
// still reads the old bytes, which were never written to.
TEST(AtomicOutputFile, ReplacingAReadOnlyFileLeavesItsBytes) {
  zond::testing::TestFolder dir;
  const std::string path = dir.Write("locked.bin", "precious");
  std::filesystem::create_hard_link(path, dir / "other-name");
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  AtomicOutputFile file(path, ReadOnlyFiles::kReplaced);
  file.Write("new", 3);
  file.Commit();
  EXPECT_EQ(zond::testing::ReadFileBytes(path), "new");
  EXPECT_EQ(zond::testing::ReadFileBytes(dir / "other-name"), "precious");
}

}  // namespace
}  // namespace zond::platform
