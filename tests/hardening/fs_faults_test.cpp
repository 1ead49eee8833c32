// Faults of the file system under a run: the disk fills up, the output folder or file is
// read-only, the archive shrinks between entries, another program opens the archive. Each
// run must end with the exact message, leave no partial or temporary file, keep the earlier
// entries' files and release the archive. The mounts need root (natively the test mounts,
// under Wine a ctest fixture does); sharing modes exist only on Windows, and there nobody can
// shrink an archive that a run holds: each test skips where its fault cannot be staged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "archive/testing/archive_builder.h"
#include "archive/testing/zlib_fixtures.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/testing/test_folder.h"
#include "tests/hardening/outcome_checks.h"
#include "tests/hardening/process_probe.h"
#include "tests/hardening/scoped_mount.h"
#include "tests/hardening/unpack_harness.h"

namespace zond::testing {
namespace {

constexpr uint32_t kFirstHash = 0x1111;
constexpr uint32_t kBigHash = 0x2222;
const char kFirstContent[] = "the first entry";
const char kOldBig[] = "big.bin as an earlier run left it";
constexpr size_t kBigSize = size_t{2} << 20;

const NameResolver& Names() {
  static const NameResolver resolve =
      ResolverOf({{kFirstHash, "first.txt"}, {kBigHash, "big.bin"}});
  return resolve;
}

// A small first entry, then a big one, stored or compressed.
ArchiveBuilder FirstThenBig(bool compressed) {
  ArchiveBuilder builder;
  builder.AddStored(kFirstHash, kFirstContent);
  if (compressed) {
    builder.AddCompressed(kBigHash, ZlibCompress(IncompressibleBytes(kBigSize), 9), kBigSize);
  } else {
    builder.AddStored(kBigHash, IncompressibleBytes(kBigSize));
  }
  return builder;
}

void ExpectFailedWithNothingPartial(const UnpackHarness& harness, const UnpackOutcome& outcome,
                                    const std::string& message, const Files& files) {
  EXPECT_EQ(outcome.failure, message);
  EXPECT_FALSE(outcome.view.ShowedSuccess());
  ExpectWroteExactly(harness, outcome, files);
  // Openable again at once, exclusively, as the next run would.
  EXPECT_NO_THROW(
      platform::InputFile(harness.archive_path(), platform::InputFile::Sharing::kExclusive));
}

const Files kOnlyFirst = {{"first.txt", kFirstContent}};

// A run's harness, with its output folder on a file system of the test's own when asked:
// natively the test mounts it; under Wine the ctest fixture fault-mounts has mounted a full
// 1 MiB tmpfs and a read-only one beside the test programs, named by ZOND_FAULT_MOUNTS.
class MountedOutputTest : public ::testing::Test {
 protected:
  void MountOrSkip(bool read_only, size_t tmpfs_size = 0) {
#if defined(_WIN32)
    const char* mounts = std::getenv("ZOND_FAULT_MOUNTS");
    if (!mounts) GTEST_SKIP() << "ZOND_FAULT_MOUNTS is not set (the fault-mounts fixture)";
    std::string folder = std::string("Z:") + mounts + (read_only ? "/ro" : "/full");
    std::replace(folder.begin(), folder.end(), '/', '\\');
    if (!std::filesystem::exists(folder + ".mounted")) {
      GTEST_SKIP() << folder << " is not mounted (mounts need root)";
    }
    harness_.SetOutputRoot(folder);
    (void)tmpfs_size;
#else
    const std::string folder = harness_.output_root();
    std::filesystem::create_directories(folder);
    const bool mounted =
        read_only ? mount_.BindReadOnly(folder) : mount_.MountTmpfs(folder, tmpfs_size);
    if (!mounted) GTEST_SKIP() << mount_.error();
#endif
  }

  UnpackHarness harness_;
  // Declared after the harness so that it is unmounted before the folder is removed.
  ScopedMount mount_;
};

class FileSystemFaultTest : public MountedOutputTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FileSystemFaultTest, DiskFullDuringAnEntryIsAStreamWriteError) {
  MountOrSkip(/*read_only=*/false, size_t{1} << 20);
  if (IsSkipped()) return;
  harness_.PutInOutput("big.bin", kOldBig);

  const UnpackOutcome outcome =
      harness_.Run(FirstThenBig(/*compressed=*/GetParam()).Bytes(), Names());

  // big.bin keeps what it held: the new content never replaced it, and no temporary is left.
  ExpectFailedWithNothingPartial(harness_, outcome, kStreamWriteError, kOnlyFirst);
  EXPECT_EQ(ReadFileBytes(harness_.OutputPath("big.bin")), kOldBig);
}

TEST_P(FileSystemFaultTest, ArchiveShrinkingBetweenEntriesIsAStreamReadError) {
#if defined(_WIN32)
  GTEST_SKIP() << "a run holds the archive without sharing: nobody can shrink it meanwhile";
#endif
  harness_.PutInOutput("big.bin", kOldBig);
  const ArchiveBuilder builder = FirstThenBig(/*compressed=*/GetParam());
  const std::string archive = builder.Bytes();
  const EntryRecord big = builder.Records().back();
  const uint64_t cut = big.offset + big.zsize / 2;  // in the middle of big.bin's data
  bool shrunk = false;

  const UnpackOutcome outcome = harness_.Run(archive, Names(), [&](int pause) {
    if (pause == 1) {
      std::filesystem::resize_file(harness_.archive_path(), cut);
      shrunk = true;
    }
  });

  ASSERT_TRUE(shrunk);
  ExpectFailedWithNothingPartial(harness_, outcome, kStreamReadError, kOnlyFirst);
  EXPECT_EQ(ReadFileBytes(harness_.OutputPath("big.bin")), kOldBig);
}

INSTANTIATE_TEST_SUITE_P(StoredAndCompressed, FileSystemFaultTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Compressed" : "Stored"; });

using ReadOnlyOutputTest = MountedOutputTest;

// The system's texts (Wine's in the win32 build) for a file on a read-only file system, and
// for a file in a folder that is not there.
#if defined(_WIN32)
const char kReadOnlyText[] = "Access denied";
#else
const char kReadOnlyText[] = "Read-only file system";
#endif


TEST_F(ReadOnlyOutputTest, ReadOnlyFolderCannotTakeTheFirstFile) {
  MountOrSkip(/*read_only=*/true);
  if (IsSkipped()) return;

  const UnpackOutcome outcome = harness_.Run(FirstThenBig(false).Bytes(), Names());

  ExpectFailedWithNothingPartial(
      harness_, outcome,
      "Cannot create file \"" + harness_.OutputPath("first.txt") + "\". " + kReadOnlyText, {});
}

// A folder that cannot be made shows up as the failure to create the file below it, with the
// reason the folder was not made.
TEST_F(ReadOnlyOutputTest, FolderThatCannotBeMadeFailsItsFile) {
  MountOrSkip(/*read_only=*/true);
  if (IsSkipped()) return;
  const std::string archive = ArchiveBuilder().AddStored(kFirstHash, kFirstContent).Bytes();

  const UnpackOutcome outcome =
      harness_.Run(archive, ResolverOf({{kFirstHash, "sub/first.txt"}}));

  ExpectFailedWithNothingPartial(harness_, outcome,
                                 "Cannot create file \"" + harness_.OutputPath("sub/first.txt") +
                                     "\". " + kReadOnlyText,
                                 {});
}

#if defined(_WIN32)
const char kAccessDeniedText[] = "Access denied";
#else
const char kAccessDeniedText[] = "Permission denied";
#endif

// An existing output file without write permission is never replaced, even by root.
TEST_F(ReadOnlyOutputTest, ReadOnlyFileIsLeftAsItWas) {
  harness_.PutInOutput("big.bin", kOldBig);
  namespace fs = std::filesystem;
  const fs::path big = harness_.OutputPath("big.bin");
  fs::permissions(big, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);

  const UnpackOutcome outcome = harness_.Run(FirstThenBig(false).Bytes(), Names());

  ExpectFailedWithNothingPartial(
      harness_, outcome,
      "Cannot create file \"" + harness_.OutputPath("big.bin") + "\". " + kAccessDeniedText,
      kOnlyFirst);
  EXPECT_EQ(ReadFileBytes(big.string()), kOldBig);
  EXPECT_EQ(fs::status(big).permissions() & fs::perms::owner_write, fs::perms::none);
}

// While a run holds the archive, no other opener gets it, for reading or writing; once the run
// is over, it opens again.
TEST(ArchiveSharingTest, SecondOpenerFailsWhileARunHoldsTheArchive) {
#if !defined(_WIN32)
  GTEST_SKIP() << "POSIX files have no sharing modes";
#else
  UnpackHarness harness;
  DWORD read_error = 0;
  DWORD write_error = 0;
  std::string platform_error;
  const UnpackOutcome outcome = harness.Run(FirstThenBig(false).Bytes(), Names(), [&](int pause) {
    if (pause != 1) return;
    const char* path = harness.archive_path().c_str();
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE h = CreateFileA(path, GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    read_error = h == INVALID_HANDLE_VALUE ? GetLastError() : (CloseHandle(h), 0);
    h = CreateFileA(path, GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
    write_error = h == INVALID_HANDLE_VALUE ? GetLastError() : (CloseHandle(h), 0);
    try {
      platform::InputFile second(path, platform::InputFile::Sharing::kReadOnly);
    } catch (const Failure& failure) {
      platform_error = failure.what();
    }
  });

  EXPECT_EQ(read_error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(write_error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(platform_error,
            "Cannot open file \"" + harness.archive_path() + "\". Sharing violation");
  // Nobody could shrink it, so the run went through whole.
  EXPECT_EQ(outcome.failure, "");
  EXPECT_TRUE(outcome.view.ShowedSuccess());
  EXPECT_TRUE(FileIsClosed(harness.archive_path()));
#endif
}

}  // namespace
}  // namespace zond::testing
