// The real `zond mount` on the kernel's FUSE: the mounted tree against `zond unpack`'s, reads
// at many offsets, a damaged entry, writes, signals and unmounting. Every mount made here is
// unmounted when its test ends, also when the test fails.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "archive/testing/archive_builder.h"
#include "archive/testing/zlib_fixtures.h"
#include "cli/testing/named_archive.h"
#include "cli/testing/zond_process.h"
#include "namebase/hash_name.h"
#include "platform/testing/test_folder.h"

namespace zond::cli {
namespace {

using zond::testing::ArchiveBuilder;
using zond::testing::CompressibleBytes;
using zond::testing::IncompressibleBytes;
using zond::testing::ReadFileBytes;
using zond::testing::TestFolder;
using zond::testing::WriteFileBytes;
using zond::testing::ZlibCompress;
using testing::ZondProcess;

// Whether a file system is mounted on the folder (from the kernel's own table).
bool MountedOn(const std::string& folder) {
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  std::string path = folder;
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point;
    fields >> id >> parent >> device >> root >> point;
    if (point == path) return true;
  }
  return false;
}

int Shell(const std::string& command) { return WEXITSTATUS(std::system(command.c_str())); }

// A `zond mount` process and its mount point, unmounted when it goes whatever happened.
class Mount {
 public:
  // args: the archives and options; `foreground` adds -f and keeps the process as a child.
  Mount(const TestFolder& folder, std::vector<std::string> args, bool foreground = true)
      : point_(folder / "mnt"), err_(folder / "mount.err") {
    std::filesystem::create_directories(point_);
    args.insert(args.begin(), "mount");
    args.push_back(point_);
    if (foreground) args.push_back("-f");
    process_ = std::make_unique<ZondProcess>(args, folder / "mount.out", err_);
    // The mount stands once the kernel lists it; a process that ended has failed.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!MountedOn(point_) && std::chrono::steady_clock::now() < give_up) {
      if (foreground && !process_->Running()) break;
      if (!foreground && !process_->Running() && process_->Wait() != 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~Mount() {
    if (MountedOn(point_)) Shell("fusermount3 -u '" + point_ + "' 2>/dev/null || fusermount3 -uz '" + point_ + "'");
  }
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;

  bool mounted() const { return MountedOn(point_); }
  const std::string& point() const { return point_; }
  std::string Errors() const { return ReadFileBytes(err_); }
  ZondProcess& process() { return *process_; }
  // fusermount3 -u; the foreground process then ends. Returns its exit status.
  int Unmount() {
    EXPECT_EQ(Shell("fusermount3 -u '" + point_ + "'"), 0);
    return process_->Wait();
  }

 private:
  std::string point_;
  std::string err_;
  std::unique_ptr<ZondProcess> process_;
};

class ZondMount : public ::testing::Test {
 protected:
  void SetUp() override {
    // Never passes silently where it cannot run.
    ASSERT_EQ(access("/dev/fuse", R_OK | W_OK), 0)
        << "/dev/fuse is missing or closed to this user: the zond mount tests cannot run here";
  }
};

// The archive of every kind of entry: stored, compressed (one large enough to need access
// points), names that collide, an unknown one and unsafe ones; with its name base.
struct MixedArchive {
  MixedArchive() {
    const std::vector<std::pair<std::string, std::string>> named = {
        {"text/readme.txt", "stored text\n"},
        {"text/big.bin", IncompressibleBytes(3 << 20, 5) + CompressibleBytes(7 << 20, 6)},
        {"Text/readme.txt", "the other case\n"},
        {"data\\level.dat", CompressibleBytes(100000, 7)},
        {"dup.txt", "first"},
        {"dup.txt", "second wins"},
        {"a", "a file"},
        {"a/b", "needs a folder where a file is"},
        {"..\\evil.txt", "outside"},
        {"CON.txt", "a device"},
        {"x//z", "an empty folder name"},
    };
    ArchiveBuilder builder;
    std::string names;
    for (size_t i = 0; i < named.size(); ++i) {
      const auto& [name, content] = named[i];
      if (i % 2) builder.AddCompressed(HashName(name), ZlibCompress(content), static_cast<uint32_t>(content.size()));
      else builder.AddStored(HashName(name), content);
      names += name + "\n";
    }
    builder.AddCompressed(0x0BADF00D, ZlibCompress("nobody named me"), 15);
    path = folder / "mixed.zond";
    builder.WriteFile(path);
    names_path = folder / "names.list";
    WriteFileBytes(names_path, names);
  }
  std::string Unpacked(const std::string& out) const {
    Shell("'" + testing::ZondExecutable() + "' unpack '" + path + "' --names '" + names_path +
        "' --keep-going -q -o '" + out + "' >/dev/null 2>&1");
    return out;
  }
  TestFolder folder;
  std::string path;
  std::string names_path;
};

TEST_F(ZondMount, TheTreeIsUnpacksByteForByte) {
  const MixedArchive archive;
  const std::string unpacked = archive.Unpacked(archive.folder / "unpacked");
  Mount mount(archive.folder, {archive.path, "--names", archive.names_path});
  ASSERT_TRUE(mount.mounted()) << mount.Errors();
  EXPECT_EQ(Shell("diff -r '" + unpacked + "' '" + mount.point() + "'"), 0);
  const std::string errors = mount.Errors();
  for (const char* left_out : {"zond: ..\\evil.txt: Unsafe file name", "zond: CON.txt: Unsafe file name",
                               "zond: a/b: Cannot create file"}) {
    EXPECT_NE(errors.find(left_out), std::string::npos) << left_out << "\n" << errors;
  }
  EXPECT_EQ(mount.Unmount(), 0);
  EXPECT_FALSE(mount.mounted());
}

TEST_F(ZondMount, ReadsAtManyOffsetsAreTheUnpackedBytes) {
  const MixedArchive archive;
  const std::string expected = ReadFileBytes(archive.Unpacked(archive.folder / "unpacked") + "/text/big.bin");
  Mount mount(archive.folder, {archive.path, "--names", archive.names_path});
  ASSERT_TRUE(mount.mounted()) << mount.Errors();
  const int fd = open((mount.point() + "/text/big.bin").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::mt19937 random(3);
  std::string got(70000, '\0');
  for (int i = 0; i < 300; ++i) {
    const size_t offset = random() % expected.size();
    const ssize_t n = pread(fd, got.data(), got.size(), static_cast<off_t>(offset));
    ASSERT_EQ(n, static_cast<ssize_t>(std::min(got.size(), expected.size() - offset)));
    ASSERT_TRUE(got.compare(0, static_cast<size_t>(n), expected, offset, static_cast<size_t>(n)) == 0) << offset;
  }
  close(fd);
}

TEST_F(ZondMount, ADamagedEntryFailsWithEioAtItsPoint) {
  TestFolder folder;
  const std::string content = CompressibleBytes(2 << 20, 9);
  const std::string whole = ZlibCompress(content);
  // Bytes overwritten where zlib then fails well inside the entry.
  std::string packed;
  size_t good = content.size();
  for (size_t at = whole.size() / 3; good > content.size() / 2 && at + 64 < whole.size(); at += 97) {
    packed = whole;
    for (size_t i = at; i < at + 64; ++i) packed[i] = '\x55';
    good = zond::testing::ZlibInflatablePrefix(packed).size();
  }
  ASSERT_LT(good, content.size() / 2);
  ASSERT_GT(good, 8192u);
  ArchiveBuilder builder;
  builder.AddCompressed(0x11111111, packed, static_cast<uint32_t>(content.size()));
  builder.WriteFile(folder / "damaged.zond");
  Mount mount(folder, {folder / "damaged.zond", "--names", "/dev/null"});
  ASSERT_TRUE(mount.mounted()) << mount.Errors();
  const int fd = open((mount.point() + "/__Unknown/11111111").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  char page[4096];
  const off_t last_whole_page = static_cast<off_t>(good / 4096 * 4096) - 4096;
  EXPECT_EQ(pread(fd, page, sizeof page, 0), 4096);
  EXPECT_EQ(std::string(page, 4096), content.substr(0, 4096));
  EXPECT_EQ(pread(fd, page, sizeof page, last_whole_page), 4096);
  EXPECT_EQ(std::string(page, 4096), content.substr(static_cast<size_t>(last_whole_page), 4096));
  for (const off_t at : {static_cast<off_t>(good / 4096 * 4096), static_cast<off_t>(content.size() - 4096)}) {
    errno = 0;
    EXPECT_EQ(pread(fd, page, sizeof page, at), -1) << at;
    EXPECT_EQ(errno, EIO) << at;
  }
  close(fd);
  const std::string errors = mount.Errors();
  EXPECT_NE(errors.find("zond: __Unknown/11111111: Data error"), std::string::npos) << errors;
  EXPECT_NE(errors.find("at byte " + std::to_string(good)), std::string::npos) << errors;
}

TEST_F(ZondMount, WritesFailWithErofs) {
  const MixedArchive archive;
  Mount mount(archive.folder, {archive.path, "--names", archive.names_path});
  ASSERT_TRUE(mount.mounted()) << mount.Errors();
  const std::string file = mount.point() + "/text/readme.txt";
  const std::string folder = mount.point() + "/text";
  struct Attempt {
    const char* what;
    std::function<int()> call;
  };
  const std::vector<Attempt> attempts = {
      {"open for writing", [&] { return open(file.c_str(), O_WRONLY); }},
      {"create", [&] { return open((folder + "/new.txt").c_str(), O_WRONLY | O_CREAT, 0644); }},
      {"mkdir", [&] { return mkdir((folder + "/new").c_str(), 0755); }},
      {"unlink", [&] { return unlink(file.c_str()); }},
      {"rmdir", [&] { return rmdir(folder.c_str()); }},
      {"rename", [&] { return rename(file.c_str(), (folder + "/moved.txt").c_str()); }},
      {"chmod", [&] { return chmod(file.c_str(), 0644); }},
      {"truncate", [&] { return truncate(file.c_str(), 0); }},
      {"symlink", [&] { return symlink("x", (folder + "/link").c_str()); }},
  };
  for (const Attempt& a : attempts) {
    errno = 0;
    EXPECT_EQ(a.call(), -1) << a.what;
    EXPECT_EQ(errno, EROFS) << a.what;
  }
}

TEST_F(ZondMount, AttributesComeFromTheArchive) {
  const MixedArchive archive;
  struct stat archive_stat = {};
  ASSERT_EQ(stat(archive.path.c_str(), &archive_stat), 0);
  Mount mount(archive.folder, {archive.path, "--names", archive.names_path});
  ASSERT_TRUE(mount.mounted()) << mount.Errors();
  struct stat file = {}, folder = {};
  ASSERT_EQ(stat((mount.point() + "/dup.txt").c_str(), &file), 0);
  ASSERT_EQ(stat((mount.point() + "/text").c_str(), &folder), 0);
  EXPECT_EQ(file.st_mode, S_IFREG | 0444u);
  EXPECT_EQ(folder.st_mode, S_IFDIR | 0555u);
  EXPECT_EQ(file.st_size, 11);
  EXPECT_EQ(file.st_mtim.tv_sec, archive_stat.st_mtim.tv_sec);
  EXPECT_EQ(folder.st_mtim.tv_sec, archive_stat.st_mtim.tv_sec);
  struct statvfs fs = {};
  ASSERT_EQ(statvfs(mount.point().c_str(), &fs), 0);
  EXPECT_GE(static_cast<uint64_t>(fs.f_blocks) * fs.f_frsize, static_cast<uint64_t>(archive_stat.st_size));
  EXPECT_EQ(fs.f_bfree, 0u);
}

TEST_F(ZondMount, SeveralArchivesEachInTheFolderUnpackGivesThem) {
  const MixedArchive archive;
  const std::string second = archive.folder / "second.v2.zond";
  std::filesystem::copy_file(archive.path, second);
  Shell("'" + testing::ZondExecutable() + "' unpack '" + archive.path + "' '" + second + "' --names '" +
      archive.names_path + "' --keep-going -q -o '" + (archive.folder / "both") + "' >/dev/null 2>&1");
  Mount mount(archive.folder, {archive.path, second, "--names", archive.names_path});
  ASSERT_TRUE(mount.mounted()) << mount.Errors();
  EXPECT_TRUE(std::filesystem::is_directory(mount.point() + "/second"));
  EXPECT_EQ(Shell("diff -r '" + (archive.folder / "both") + "' '" + mount.point() + "'"), 0);
}

TEST_F(ZondMount, AnInterruptUnmounts) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const MixedArchive archive;
    Mount mount(archive.folder, {archive.path, "--names", archive.names_path});
    ASSERT_TRUE(mount.mounted()) << mount.Errors();
    mount.process().Signal(signal);
    EXPECT_EQ(mount.process().Wait(), 0) << mount.Errors();
    EXPECT_FALSE(mount.mounted());
  }
}

TEST_F(ZondMount, InTheBackgroundUntilFusermountUnmounts) {
  const MixedArchive archive;
  Mount mount(archive.folder, {archive.path, "--names", archive.names_path}, false);
  EXPECT_EQ(mount.process().Wait(), 0) << mount.Errors();
  ASSERT_TRUE(mount.mounted()) << mount.Errors();
  EXPECT_EQ(ReadFileBytes(mount.point() + "/dup.txt"), "second wins");
  EXPECT_EQ(Shell("fusermount3 -u '" + mount.point() + "'"), 0);
  EXPECT_FALSE(mount.mounted());
}

TEST_F(ZondMount, AMountPointThatIsNotAnEmptyFolderIsRefused) {
  const MixedArchive archive;
  WriteFileBytes(archive.folder / "file", "x");
  std::filesystem::create_directories(archive.folder / "full");
  WriteFileBytes(archive.folder / "full/inside", "x");
  for (const auto& [point, message] : std::vector<std::pair<std::string, std::string>>{
           {archive.folder / "full", "the mount point is not empty"},
           {archive.folder / "file", "the mount point is not a folder"},
           {archive.folder / "missing", "the mount point cannot be used (No such file or directory)"}}) {
    ZondProcess zond({"mount", archive.path, point, "-f"}, archive.folder / "out", archive.folder / "err");
    EXPECT_EQ(zond.Wait(), 1) << point;
    EXPECT_NE(zond.Errors().find("zond: " + point + ": " + message), std::string::npos) << zond.Errors();
    EXPECT_FALSE(MountedOn(point));
  }
}

TEST_F(ZondMount, AnArchiveCutShortUnderTheMountFailsWithEio) {
  TestFolder folder;
  const std::string content = IncompressibleBytes(1 << 20, 4);
  ArchiveBuilder builder;
  builder.AddStored(0x22222222, content);
  builder.WriteFile(folder / "cut.zond");
  Mount mount(folder, {folder / "cut.zond", "--names", "/dev/null"});
  ASSERT_TRUE(mount.mounted()) << mount.Errors();
  ASSERT_EQ(truncate((folder / "cut.zond").c_str(), 4096), 0);
  const int fd = open((mount.point() + "/__Unknown/22222222").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  char page[4096];
  errno = 0;
  EXPECT_EQ(pread(fd, page, sizeof page, 512 << 10), -1);
  EXPECT_EQ(errno, EIO);
  close(fd);
}

}  // namespace
}  // namespace zond::cli
