// The real `zond mount` on the kernel's FUSE: the mounted tree against `zond unpack`'s, reads
// at many offsets, a damaged entry, writes, signals and unmounting. Every mount made here is
// unmounted when its test ends, also when the test fails.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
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
  // In mountinfo the fifth field of a line is the mount point, so only five fields are taken from
  // each and the rest of the line is ignored.
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  std::string path = folder;
  // The kernel lists a mount point without a trailing slash. The length check keeps "/" itself
  // from becoming empty.
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point;
    fields >> id >> parent >> device >> root >> point;
    if (point == path) return true;
  }
  return false;
}

// The command's exit status: std::system gives the wait status, 256 for an exit with 1, and
// WEXITSTATUS makes 1 of it again. The command goes through a shell, hence the single quotes
// around paths in the callers.
int Shell(const std::string& command) { return WEXITSTATUS(std::system(command.c_str())); }

// A `zond mount` process and its mount point, unmounted when it goes whatever happened.
class Mount {
 public:
  // args: the archives and options; `foreground` adds -f and keeps the process as a child.
  Mount(const TestFolder& folder, std::vector<std::string> args, bool foreground = true)
      : point_(folder / "mnt"), err_(folder / "mount.err") {
    // zond refuses a mount point that is missing or not empty, so the folder is made here and
    // nothing is put in it.
    std::filesystem::create_directories(point_);
    // {"a.zond", "--names", "n"} becomes: mount a.zond --names n <folder>/mnt -f.
    args.insert(args.begin(), "mount");
    args.push_back(point_);
    if (foreground) args.push_back("-f");
    process_ = std::make_unique<ZondProcess>(args, folder / "mount.out", err_);
    // The mount stands once the kernel lists it; a process that ended has failed.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!MountedOn(point_) && std::chrono::steady_clock::now() < give_up) {
      // In the foreground the process serves for as long as the mount stands, so one that has
      // ended will not mount any more.
      if (foreground && !process_->Running()) break;
      // In the background the started process ends by design, with 0 once the mount is handed on;
      // only another status means failure, and only then is the wait cut short.
      if (!foreground && !process_->Running() && process_->Wait() != 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~Mount() {
    // After a failed assertion a file in the mount may still be open, and a plain unmount is then
    // refused as busy; -z detaches the mount at once and lets it end later. A mount already gone,
    // by Unmount() or a signal, is left alone. This runs before process_ is destroyed, as members
    // go after the body.
    if (MountedOn(point_)) Shell("fusermount3 -u '" + point_ + "' 2>/dev/null || fusermount3 -uz '" + point_ + "'");
  }
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;

  // Asks the kernel anew at each call, so it also tells whether an unmount has worked.
  bool mounted() const { return MountedOn(point_); }
  const std::string& point() const { return point_; }
  // What the process has written so far. In the foreground each failed entry is flushed to
  // standard error as it is told, so a test can read this while the mount still stands.
  std::string Errors() const { return ReadFileBytes(err_); }
  ZondProcess& process() { return *process_; }
  // fusermount3 -u; the foreground process then ends. Returns its exit status.
  int Unmount() {
    // EXPECT, not ASSERT: a failing ASSERT returns without a value, which a function returning int
    // cannot do. Once the kernel drops the mount, the serving loop in ServeMount returns and the
    // process ends, which Wait then sees.
    EXPECT_EQ(Shell("fusermount3 -u '" + point_ + "'"), 0);
    return process_->Wait();
  }

 private:
  std::string point_;
  std::string err_;
  std::unique_ptr<ZondProcess> process_;
};

// A fatal failure in SetUp keeps googletest from running the test's body, so without a usable
// /dev/fuse each test fails here with the reason, not later at its mount.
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
    // The position decides how an entry is stored: even ones as they are, odd ones compressed. So
    // text/big.bin (1) is 10 MiB compressed, and of the two dup.txt the first (4) is stored and
    // the second (5) compressed. Inserting an entry flips this for all that follow.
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
      // The archive gets only the hash of a name; the names themselves go to the separate list,
      // which unpack and mount must both be given to show the same tree.
      if (i % 2) builder.AddCompressed(HashName(name), ZlibCompress(content), static_cast<uint32_t>(content.size()));
      else builder.AddStored(HashName(name), content);
      names += name + "\n";
    }
    // This hash is not made from a name in the list, so the entry stays unnamed. 15 is the length
    // of its text once inflated.
    builder.AddCompressed(0x0BADF00D, ZlibCompress("nobody named me"), 15);
    path = folder / "mixed.zond";
    builder.WriteFile(path);
    names_path = folder / "names.list";
    WriteFileBytes(names_path, names);
  }
  // Unpacks into `out` and returns it, for use within an expression. The exit status is not looked
  // at: some entries cannot be written (..\evil.txt, a/b), and --keep-going goes on past them to
  // the rest.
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
  // Declared after the archive, here and in the other tests, so that it is destroyed first: the
  // unmount must come before the TestFolder that holds the mount point goes.
  Mount mount(archive.folder, {archive.path, "--names", archive.names_path});
  ASSERT_TRUE(mount.mounted()) << mount.Errors();
  // diff -r gives 0 only when both trees hold the same names and the same bytes, so a file extra
  // or missing on either side fails too.
  EXPECT_EQ(Shell("diff -r '" + unpacked + "' '" + mount.point() + "'"), 0);
  const std::string errors = mount.Errors();
  // Entries that have no place in the tree are not dropped in silence: each is named on standard
  // error with its reason.
  for (const char* left_out : {"zond: ..\\evil.txt: Unsafe file name", "zond: CON.txt: Unsafe file name",
                               "zond: a/b: Cannot create file"}) {
    EXPECT_NE(errors.find(left_out), std::string::npos) << left_out << "\n" << errors;
  }
  EXPECT_EQ(mount.Unmount(), 0);
  EXPECT_FALSE(mount.mounted());
}

// Listings come in parts of a few KiB, each found by its offset: a folder of 3,000 names and
// a chain of 300 folders list as unpack writes them, twice (the second from the kernel's cache).
TEST_F(ZondMount, LargeFoldersAndDeepChainsListAsUnpackWritesThem) {
  TestFolder folder;
  ArchiveBuilder builder;
  std::string names, chain = "deep";
  // deep/d0/d1/.../d299, a path of 1,394 characters, which stays below Linux's limit of 4,096 for
  // a path given to one call.
  for (int i = 0; i < 300; ++i) chain += "/d" + std::to_string(i);
  std::vector<std::string> named = {chain + "/end.txt", "deep/d0/side.txt"};
  // Names of 29 to 32 bytes: 3,000 of them fill many listing parts, so ReadDirectory has to take
  // up the listing again from its offset time after time.
  for (int i = 0; i < 3000; ++i) named.push_back("wide/a-rather-long-file-name-" + std::to_string(i) + ".txt");
  for (const std::string& name : named) {
    // Each file holds its own name, so a file shown under another's name makes diff fail.
    builder.AddStored(HashName(name), name);
    names += name + "\n";
  }
  builder.WriteFile(folder / "tree.zond");
  WriteFileBytes(folder / "tree.names", names);
  // Every name here can be written, so unlike in MixedArchive::Unpacked the unpacking has to
  // succeed.
  ZondProcess unpack({"unpack", folder / "tree.zond", "--names", folder / "tree.names", "-o", folder / "unpacked", "-q"},
                     folder / "unpack.out", folder / "unpack.err");
  ASSERT_EQ(unpack.Wait(), 0) << ReadFileBytes(folder / "unpack.err");
  Mount mount(folder, {folder / "tree.zond", "--names", folder / "tree.names"});
  ASSERT_TRUE(mount.mounted()) << mount.Errors();
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(Shell("diff -r '" + folder / "unpacked" + "' '" + mount.point() + "'"), 0) << pass;
    // ls -f also lists "." and "..": 3,000 + 2 = 3002. An entry lost or repeated where one part of
    // the listing ends and the next begins changes the count.
    EXPECT_EQ(Shell("test $(ls -f '" + mount.point() + "/wide' | wc -l) -eq 3002"), 0) << pass;
  }
}

TEST_F(ZondMount, ReadsAtManyOffsetsAreTheUnpackedBytes) {
  const MixedArchive archive;
  const std::string expected = ReadFileBytes(archive.Unpacked(archive.folder / "unpacked") + "/text/big.bin");
  Mount mount(archive.folder, {archive.path, "--names", archive.names_path});
  ASSERT_TRUE(mount.mounted()) << mount.Errors();
  const int fd = open((mount.point() + "/text/big.bin").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // A fixed seed: each run reads at the same offsets, so a failure can be repeated.
  std::mt19937 random(3);
  // 70,000 is 17 pages of 4,096 bytes and 368 more, so reads neither start nor end on page
  // boundaries as a rule.
  std::string got(70000, '\0');
  for (int i = 0; i < 300; ++i) {
    const size_t offset = random() % expected.size();
    const ssize_t n = pread(fd, got.data(), got.size(), static_cast<off_t>(offset));
    // Near the end a read is short: the file has 10,485,760 bytes, so from offset 10,480,000 only
    // 5,760 come. The offset is below the size, so at least one byte is expected.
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
  // Starting from the full size makes the loop run at least once. Overwritten bytes may still
  // decode as some valid stream for a long way, so the damage moves on by 97 bytes until inflation
  // stops within the first half of the content.
  size_t good = content.size();
  for (size_t at = whole.size() / 3; good > content.size() / 2 && at + 64 < whole.size(); at += 97) {
    packed = whole;
    for (size_t i = at; i < at + 64; ++i) packed[i] = '\x55';
    good = zond::testing::ZlibInflatablePrefix(packed).size();
  }
  // These two hold the loop to its result: the failure lies well before the end, and at least two
  // whole pages come before it, so the last whole page tested below is not the first page again.
  ASSERT_LT(good, content.size() / 2);
  ASSERT_GT(good, 8192u);
  ArchiveBuilder builder;
  builder.AddCompressed(0x11111111, packed, static_cast<uint32_t>(content.size()));
  builder.WriteFile(folder / "damaged.zond");
  // An empty name list: the entry stays unnamed and appears under __Unknown by its hash in hex.
  Mount mount(folder, {folder / "damaged.zond", "--names", "/dev/null"});
  ASSERT_TRUE(mount.mounted()) << mount.Errors();
  const int fd = open((mount.point() + "/__Unknown/11111111").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  char page[4096];
  // With good = 10000: 10000 / 4096 = 2, so the damage lies in the page at 8192, and the last page
  // wholly before it starts at 4096.
  const off_t last_whole_page = static_cast<off_t>(good / 4096 * 4096) - 4096;
  EXPECT_EQ(pread(fd, page, sizeof page, 0), 4096);
  EXPECT_EQ(std::string(page, 4096), content.substr(0, 4096));
  EXPECT_EQ(pread(fd, page, sizeof page, last_whole_page), 4096);
  EXPECT_EQ(std::string(page, 4096), content.substr(static_cast<size_t>(last_whole_page), 4096));
  // The page that holds the damage fails as a whole, though its first bytes could be inflated, and
  // so does the file's last page: nothing past the damage can be reached.
  for (const off_t at : {static_cast<off_t>(good / 4096 * 4096), static_cast<off_t>(content.size() - 4096)}) {
    // A call that succeeds leaves errno as it was, so it is cleared to keep an earlier EIO from
    // counting here.
    errno = 0;
    EXPECT_EQ(pread(fd, page, sizeof page, at), -1) << at;
    EXPECT_EQ(errno, EIO) << at;
  }
  close(fd);
  const std::string errors = mount.Errors();
  EXPECT_NE(errors.find("zond: __Unknown/11111111: Data error"), std::string::npos) << errors;
  // The place told is counted in the file's inflated bytes, not in the archive's packed ones.
  EXPECT_NE(errors.find("at byte " + std::to_string(good)), std::string::npos) << errors;
}

// A file's bytes read to its end with read(2), and the errno that stopped the reading (0 at
// the end of the file).
std::pair<std::string, int> ReadToEnd(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return {"", errno};
  std::string bytes;
  char block[65536];
  int error = 0;
  for (;;) {
    const ssize_t n = read(fd, block, sizeof block);
    // Taken at once, before close can change errno. The bytes read before the failure are kept, so
    // a caller sees how far a damaged file went.
    if (n < 0) error = errno;
    if (n <= 0) break;
    bytes.append(block, static_cast<size_t>(n));
  }
  close(fd);
  return {bytes, error};
}

// The files after one read are handed to the kernel ahead of their reads, across folders:
// a damaged one among them still fails with EIO and the others read whole.
TEST_F(ZondMount, FilesReadAheadKeepTheirDamage) {
  TestFolder folder;
  struct File {
    std::string name;
    std::string content;
    std::string packed;  // as stored in the archive
    bool damaged;
  };
  std::vector<File> files;
  // Sizes from 20,000 to 97,000 bytes, 702,000 in all: each is below kSmallFile, and the twelve
  // fit within kFilesAhead and kBytesAhead, so reading the first queues all the others. Names 10
  // to 21 have two digits each, so their order by name is the order of i.
  for (int i = 0; i < 12; ++i) {
    const std::string content = CompressibleBytes(20000 + 7000 * i, 30 + i);
    std::string packed = ZlibCompress(content);
    // Damages files 2, 6 and 10. In 2 and 10 only the last byte of the zlib trailer is wrong, so
    // the data inflates to its end and fails just at the check; in 6 the middle of the stream is
    // overwritten, with its length unchanged.
    const bool damaged = i % 4 == 2;
    if (damaged && i % 8 == 2) packed.back() ^= 1;  // a wrong check value
    if (damaged && i % 8 == 6) packed.replace(packed.size() / 2, 16, 16, '\x55');
    files.push_back({(i < 6 ? "a/" : "b/c/") + std::to_string(10 + i) + ".txt", content, packed, damaged});
  }
  ArchiveBuilder builder;
  std::string names;
  for (const File& f : files) {
    builder.AddCompressed(HashName(f.name), f.packed, static_cast<uint32_t>(f.content.size()));
    names += f.name + "\n";
  }
  builder.WriteFile(folder / "ahead.zond");
  WriteFileBytes(folder / "names.list", names);
  Mount mount(folder, {folder / "ahead.zond", "--names", folder / "names.list"});
  ASSERT_TRUE(mount.mounted()) << mount.Errors();
  // A listing makes the kernel know the files (it takes no bytes for the others); the first
  // file read sets them going; a pause lets them reach the kernel, and the second pass reads
  // what the kernel then holds.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(mount.point())) (void)entry;
  // Reading from offset 0 is what makes the mount call ReadFromStart. This file is the first in
  // the walk, so the others all come after it.
  ReadToEnd(mount.point() + "/" + files.front().name);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (int pass = 0; pass < 2; ++pass) {
    for (const File& f : files) {
      SCOPED_TRACE(f.name + " pass " + std::to_string(pass));
      const auto [bytes, error] = ReadToEnd(mount.point() + "/" + f.name);
      if (f.damaged) {
        EXPECT_EQ(error, EIO);
        // This holds for a wrong check value too: the file must not come out whole, even though
        // all its bytes could be inflated.
        EXPECT_LT(bytes.size(), f.content.size());
      } else {
        EXPECT_EQ(error, 0);
        EXPECT_TRUE(bytes == f.content);
      }
    }
  }
}

// Several readers at once, each file in order by two of them, as the threads of the mount
// inflate ahead of them.
TEST_F(ZondMount, ManyReadersAtOnceReadTheirFilesWhole) {
  TestFolder folder;
  std::vector<std::string> contents;
  ArchiveBuilder builder;
  for (uint32_t i = 0; i < 6; ++i) {
    // Each file is over 2 MiB, above kSmallFile, so none is pushed whole into the kernel's cache;
    // they are served by Read and its Prefetch. Different seeds make bytes taken from another file
    // show up as wrong.
    contents.push_back(CompressibleBytes((2 << 20) + i * 300000, 50 + i) + IncompressibleBytes(100000, 60 + i));
    if (i == 5) builder.AddStored(0x33333330 + i, contents.back());
    else builder.AddCompressed(0x33333330 + i, ZlibCompress(contents.back()), static_cast<uint32_t>(contents.back().size()));
  }
  builder.WriteFile(folder / "many.zond");
  Mount mount(folder, {folder / "many.zond", "--names", "/dev/null"});
  ASSERT_TRUE(mount.mounted()) << mount.Errors();
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (uint32_t t = 0; t < 12; ++t) {
    readers.emplace_back([&, t] {
      // Threads 0 and 6 read file 0, 1 and 7 file 1, and so on.
      const uint32_t i = t % 6;
      char hex[16];
      std::snprintf(hex, sizeof hex, "%08X", 0x33333330 + i);
      const auto [bytes, error] = ReadToEnd(mount.point() + "/__Unknown/" + hex);
      // The threads only count; the assertion is made once, on the test's own thread, after all of
      // them are joined.
      if (error != 0 || bytes != contents[i]) ++wrong;
    });
  }
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(wrong.load(), 0);
}

// Streams that ISA-L would read and zlib refuses (incomplete code sets, their trailers matching
// ISA-L's bytes) fail with EIO as unpack fails them; never their bytes.
TEST_F(ZondMount, StreamsZlibRefusesFailWithEio) {
  TestFolder folder;
  ArchiveBuilder builder;
  const std::vector<std::string> streams = zond::testing::IncompleteCodeSetStreams();
  // 100 is the inflated size the archive's table gives for each stream, so the files appear with a
  // size of 100 and the kernel does ask for their bytes.
  for (uint32_t i = 0; i < streams.size(); ++i) builder.AddCompressed(0x44444440 + i, streams[i], 100);
  builder.WriteFile(folder / "lenient.zond");
  Mount mount(folder, {folder / "lenient.zond", "--names", "/dev/null"});
  ASSERT_TRUE(mount.mounted()) << mount.Errors();
  for (uint32_t i = 0; i < streams.size(); ++i) {
    SCOPED_TRACE(i);
    char name[32];
    std::snprintf(name, sizeof name, "/__Unknown/%08X", 0x44444440 + i);
    const auto [bytes, error] = ReadToEnd(mount.point() + name);
    EXPECT_EQ(error, EIO);
    EXPECT_EQ(bytes, "");
  }
  EXPECT_NE(mount.Errors().find("Data error"), std::string::npos) << mount.Errors();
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
  // The targets exist (text/readme.txt, text), so a call cannot fail merely for a missing file.
  // The calls refer to `file` and `folder` by reference and must not outlive them.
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
    // Not EACCES, which the modes 0444 and 0555 alone would give an ordinary user: the kernel
    // looks at the read-only mount first.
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
  // "second wins" has 11 bytes and "first" has 5: of two entries with one name the later is shown.
  EXPECT_EQ(file.st_size, 11);
  // Only whole seconds are compared, as AttributesOf fills in nothing finer.
  EXPECT_EQ(file.st_mtim.tv_sec, archive_stat.st_mtim.tv_sec);
  EXPECT_EQ(folder.st_mtim.tv_sec, archive_stat.st_mtim.tv_sec);
  struct statvfs fs = {};
  ASSERT_EQ(statvfs(mount.point().c_str(), &fs), 0);
  // The size is rounded up to whole blocks of 4,096, hence "at least": 5,000 bytes would show as 2
  // blocks, 8,192 bytes.
  EXPECT_GE(static_cast<uint64_t>(fs.f_blocks) * fs.f_frsize, static_cast<uint64_t>(archive_stat.st_size));
  EXPECT_EQ(fs.f_bfree, 0u);
}

TEST_F(ZondMount, SeveralArchivesEachInTheFolderUnpackGivesThem) {
  const MixedArchive archive;
  // Two dots in the name: the folder for this archive is expected to be "second", not "second.v2".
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
    // The signal can be sent as soon as the mount is listed, because ServeMount sets its handlers
    // before it mounts.
    mount.process().Signal(signal);
    // An interrupt is an ordinary end of a mount: the serving loop stops, the file system is
    // unmounted and the status is 0.
    EXPECT_EQ(mount.process().Wait(), 0) << mount.Errors();
    EXPECT_FALSE(mount.mounted());
  }
}

TEST_F(ZondMount, InTheBackgroundUntilFusermountUnmounts) {
  const MixedArchive archive;
  Mount mount(archive.folder, {archive.path, "--names", archive.names_path}, false);
  // This is the process that was started, not the one that serves: it ends once the mount has gone
  // to the background, so the mount must still stand after it.
  EXPECT_EQ(mount.process().Wait(), 0) << mount.Errors();
  ASSERT_TRUE(mount.mounted()) << mount.Errors();
  EXPECT_EQ(ReadFileBytes(mount.point() + "/dup.txt"), "second wins");
  // Not Mount::Unmount, which waits for a serving process; here that one is no child of the test.
  EXPECT_EQ(Shell("fusermount3 -u '" + mount.point() + "'"), 0);
  EXPECT_FALSE(mount.mounted());
}

TEST_F(ZondMount, AMountPointThatIsNotAnEmptyFolderIsRefused) {
  const MixedArchive archive;
  WriteFileBytes(archive.folder / "file", "x");
  std::filesystem::create_directories(archive.folder / "full");
  WriteFileBytes(archive.folder / "full/inside", "x");
  // One case for each check on the folder in CheckMountPoint: its contents, its kind and its
  // existence.
  for (const auto& [point, message] : std::vector<std::pair<std::string, std::string>>{
           {archive.folder / "full", "the mount point is not empty"},
           {archive.folder / "file", "the mount point is not a folder"},
           {archive.folder / "missing", "the mount point cannot be used (No such file or directory)"}}) {
    // Run directly, because Mount would make a usable mount point of its own.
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
  // Cut only once the mount stands: the entry keeps its size of 1 MiB in the table read before,
  // while the archive file now ends at byte 4,096.
  ASSERT_EQ(truncate((folder / "cut.zond").c_str(), 4096), 0);
  const int fd = open((mount.point() + "/__Unknown/22222222").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  char page[4096];
  errno = 0;
  // 512 << 10 is 524,288: inside the size the file still shows, so the kernel passes the read on,
  // but far past the end of the cut archive. It has to fail, not return zeros or an early end of
  // file.
  EXPECT_EQ(pread(fd, page, sizeof page, 512 << 10), -1);
  EXPECT_EQ(errno, EIO);
  close(fd);
}

}  // namespace
}  // namespace zond::cli
