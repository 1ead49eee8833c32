// POSIX only: a file size limit makes the system cut a write short, as a full disk would;
// holes for blocks of zeros; copies inside the system.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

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

// The bytes the file system holds for the file at path.
uint64_t AllocatedBytes(const std::string& path) {
  struct stat info;
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return static_cast<uint64_t>(info.st_blocks) * 512;
}

// Skipped zero blocks read back as zeros and take no room: whether they come in one write or
// cut across several at any point, at the start or the end of the file, and also where the
// new file replaces an old one full of other bytes.
TEST(AtomicOutputFile, ZeroBlocksBecomeHolesAndReadBackAsZeros) {
  constexpr size_t kBlock = 64 << 10;  // as large as any file system's block here
  const std::string data(3000, 'd'), zeros(16 * kBlock, '\0');
  struct Case {
    const char* what;
    std::vector<std::string> writes;
  };
  const Case cases[] = {
      {"zeros inside one write", {data + zeros + data}},
      {"zeros cut across writes at odd points",
       {data + zeros.substr(0, 5 * kBlock + 17), zeros.substr(0, 3 * kBlock - 17),
        zeros.substr(0, 8 * kBlock) + data}},
      {"zeros first", {zeros + data}},
      {"zeros last: the file keeps its length", {data, zeros}},
      {"nothing but zeros", {zeros, zeros}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zond::testing::TestFolder dir;
    std::string expected;
    for (const std::string& w : c.writes) expected += w;
    const std::string path = dir.Write("sparse.bin", std::string(expected.size(), 'o'));
    AtomicOutputFile file(path);
    file.SkipZeroBlocks();
    for (const std::string& w : c.writes) file.Write(w.data(), w.size());
    file.Commit();
    EXPECT_TRUE(zond::testing::ReadFileBytes(path) == expected);
    EXPECT_LE(AllocatedBytes(path), expected.size() - 12 * kBlock);
  }
}

// Without SkipZeroBlocks every zero is written; with it, a restart empties the file and the
// zeros after it are holes again.
TEST(AtomicOutputFile, ZerosAreWrittenUnlessAskedAndHolesSurviveARewind) {
  const std::string zeros(1 << 20, '\0');
  zond::testing::TestFolder dir;
  AtomicOutputFile plain(dir / "plain.bin");
  plain.Write(zeros.data(), zeros.size());
  plain.Commit();
  EXPECT_GE(AllocatedBytes(dir / "plain.bin"), zeros.size());
  AtomicOutputFile rewound(dir / "rewound.bin");
  rewound.SkipZeroBlocks();
  rewound.Write("abc", 3);
  rewound.Rewind();
  rewound.Write(zeros.data(), zeros.size());
  rewound.Commit();
  EXPECT_TRUE(zond::testing::ReadFileBytes(dir / "rewound.bin") == zeros);
  EXPECT_LT(AllocatedBytes(dir / "rewound.bin"), zeros.size() / 2);
}

// CopyFrom appends a range of another file, copied inside the system; it stops at that file's
// end, and copies nothing into a file that skips zero blocks (the caller writes those bytes).
TEST(AtomicOutputFile, CopyFromAppendsARangeOfAnotherFile) {
  zond::testing::TestFolder dir;
  std::string source;
  for (int i = 0; i < 100000; ++i) source += static_cast<char>('a' + i % 26);
  const InputFile from(dir.Write("source.bin", source), InputFile::Sharing::kReadOnly);
  AtomicOutputFile file(dir / "copy.bin");
  file.Write("head", 4);
  EXPECT_EQ(file.CopyFrom(from, 10, 5000), 5000u);
  file.Write("-", 1);
  EXPECT_EQ(file.CopyFrom(from, source.size() - 20, 100), 20u) << "the source ends first";
  file.Commit();
  EXPECT_TRUE(zond::testing::ReadFileBytes(dir / "copy.bin") ==
              "head" + source.substr(10, 5000) + "-" + source.substr(source.size() - 20));
  AtomicOutputFile sparse(dir / "sparse.bin");
  sparse.SkipZeroBlocks();
  EXPECT_EQ(sparse.CopyFrom(from, 0, 100), 0u);
}

}  // namespace
}  // namespace zond::platform
