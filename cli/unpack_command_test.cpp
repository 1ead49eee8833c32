#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <map>

#include "archive/output/output_path.h"
#include "archive/testing/archive_builder.h"
#include "cli/testing/named_archive.h"
#include "cli/testing/zond_process.h"
#include "cli/testing/zond_runner.h"
#include "namebase/hash_name.h"
#include "platform/testing/test_folder.h"

#if !defined(_WIN32)
#include "platform/testing/open_file_limit.h"
#endif

namespace zond::cli {
namespace {

using testing::NamedArchive;
using testing::Tree;
using testing::ZondResult;
using testing::ZondRunner;
using zond::testing::ArchiveBuilder;
using zond::testing::TestFolder;

TEST(UnpackCommand, DefaultFolderIsTheOutputRootAndSuccessPrintsOneLine) {
  const NamedArchive archive({"music/theme.ogg", "readme.txt"}, "sound.en.zond");
  const ZondResult r = archive.Unpack({});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string root = OutputRoot(archive.path);
  EXPECT_EQ(root, platform::AbsolutePath(archive.folder / "sound") + platform::PathSeparator());
  EXPECT_EQ(r.out, "Unpacked 2 entries (29 bytes, 2 named) into " + root + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(zond::testing::ReadFileBytes(archive.folder / "sound/music/theme.ogg"), "0:music/theme.ogg");
  EXPECT_EQ(zond::testing::ReadFileBytes(archive.folder / "sound/readme.txt"), "1:readme.txt");
}

TEST(UnpackCommand, OneWorkerAndEightGiveTheSameTree) {
  std::vector<std::string> names;
  for (int i = 0; i < 150; ++i) names.push_back("d" + std::to_string(i % 5) + "/f" + std::to_string(i));
  for (int i = 0; i < 10; ++i) names.push_back("same/path.txt");
  for (const char* n : {"Mixed/Case.txt", "mixed/case.TXT", "MIXED/CASE.txt"}) names.push_back(n);
  const NamedArchive archive(names);
  TestFolder one, eight;
  const ZondResult r1 = archive.Unpack({"-j", "1"}, one.path());
  const ZondResult r8 = archive.Unpack({"-j", "8"}, eight.path());
  ASSERT_EQ(r1.status, 0) << r1.err;
  ASSERT_EQ(r8.status, 0) << r8.err;
  EXPECT_EQ(Tree(one.path()), Tree(eight.path()));
  EXPECT_EQ(zond::testing::ReadFileBytes(one / "same/path.txt"), "159:same/path.txt") << "the later wins";
}

struct FilterCase {
  std::vector<std::string> args;
  std::string files;
  int status = 0;
  std::string err;
};

TEST(UnpackCommand, IncludeAndExcludeGlobs) {
  const NamedArchive archive({"music/theme.ogg", "music/sub/loop.ogg", "readme.txt", "text/a.txt"});
  const FilterCase cases[] = {
      {{}, "music/sub/loop.ogg\nmusic/theme.ogg\nreadme.txt\ntext/a.txt\n", 0, ""},
      {{"--include", "*.txt"}, "readme.txt\n", 0, ""},
      {{"--include", "**.txt"}, "readme.txt\ntext/a.txt\n", 0, ""},
      {{"--include", "music/*"}, "music/theme.ogg\n", 0, ""},
      {{"--include", "music/**"}, "music/sub/loop.ogg\nmusic/theme.ogg\n", 0, ""},
      {{"--include", "*.txt", "--include", "music/*.ogg"}, "music/theme.ogg\nreadme.txt\n", 0, ""},
      {{"--exclude", "**.ogg"}, "readme.txt\ntext/a.txt\n", 0, ""},
      {{"--include", "music/**", "--exclude", "**/sub/**"}, "music/theme.ogg\n", 0, ""},
      {{"--include", "**/sub/**", "--exclude", "**.ogg"}, "", 0, ""},  // matched, then excluded
      // An include that matches nothing is an error, also beside one that matches.
      {{"--include", "nothing"}, "", 1, "zond: --include nothing: Not found in archive\n"},
      {{"--include", "*.txt", "--include", "*.wav"}, "readme.txt\n", 1,
       "zond: --include *.wav: Not found in archive\n"},
  };
  for (const FilterCase& c : cases) {
    TestFolder out;
    std::vector<std::string> args = c.args;
    const ZondResult r = archive.Unpack(args, out.path());
    const std::string label = c.args.empty() ? "" : c.args.back();
    EXPECT_EQ(r.status, c.status) << label << ": " << r.err;
    if (c.status != 0) {
      EXPECT_EQ(r.err, c.err) << label;
    }
    EXPECT_EQ(out.ListFiles(), c.files) << label;
  }
}

TEST(UnpackCommand, FirstFailureStopsTheRunUnlessKeepGoing) {
  NamedArchive archive({"ok1", "../escape", "ok2", "LPT1.txt", "ok3"});
  TestFolder stop, go_on;
  const ZondResult stopped = archive.Unpack({"-j", "1"}, stop.path());
  EXPECT_EQ(stopped.status, 1);
  EXPECT_EQ(stopped.out, "");
  EXPECT_EQ(stopped.err, "zond: ../escape: Unsafe file name \"../escape\"\n");
  EXPECT_EQ(stop.ListFiles(), "ok1\n");

  const ZondResult kept = archive.Unpack({"--keep-going", "-j", "4"}, go_on.path());
  EXPECT_EQ(kept.status, 1);
  EXPECT_EQ(kept.out, "");
  EXPECT_EQ(kept.err,
            "zond: ../escape: Unsafe file name \"../escape\"\n"
            "zond: LPT1.txt: Unsafe file name \"LPT1.txt\"\n"
            "zond: 2 entries failed, 3 written\n");
  EXPECT_EQ(go_on.ListFiles(), "ok1\nok2\nok3\n");
}

// The reported case: a link that someone put in the output folder leads outside it. The entry
// fails naming the link; nothing is written outside, and the other entries are written.
TEST(UnpackCommand, NeverWritesThroughALinkInTheOutputFolder) {
  const NamedArchive archive({"with space/inner dir/file name.txt", "plain.txt"});
  TestFolder out;
  std::filesystem::create_directories(archive.folder / "victim");
  std::error_code made;
  std::filesystem::create_directory_symlink(archive.folder / "victim", out / "with space", made);
  if (made) GTEST_SKIP() << "no symbolic links here: " << made.message();
  const ZondResult r = archive.Unpack({"--keep-going"}, out.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zond: with space/inner dir/file name.txt: Cannot create file \"" +
                       out / "with space/inner dir/file name.txt" + "\". \"" + out /
                       "with space" + "\" is a symbolic link\n"
                       "zond: 1 entry failed, 1 written\n");
  EXPECT_TRUE(std::filesystem::is_empty(archive.folder / "victim"));
  EXPECT_EQ(zond::testing::ReadFileBytes(out / "plain.txt"), "1:plain.txt");
}

// An entry whose file would be the archive being read fails and the archive stays whole,
// however the archive is named: by its own name in the output folder, under another spelling
// of that folder, or as a hard link.
TEST(UnpackCommand, NeverReplacesTheArchiveItReads) {
  struct Case {
    const char* what;
    const char* entry;
    const char* archive_arg;  // below the test folder
    const char* output_arg;
    const char* link;  // a hard link to the archive, made below the test folder
  };
  const Case cases[] = {
      {"the entry named like the archive", "game.zond", "out/game.zond", "out", nullptr},
      {"another spelling of the folder", "game.zond", "out/../out/./game.zond", "./out/", nullptr},
      {"a hard link in the output folder", "copy.zond", "out/game.zond", "out", "out/copy.zond"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NamedArchive archive({"first.txt", c.entry, "last.txt"}, "game.zond");
    std::filesystem::create_directories(archive.folder / "out");
    std::filesystem::rename(archive.path, archive.folder / "out/game.zond");
    const std::string original = zond::testing::ReadFileBytes(archive.folder / "out/game.zond");
    if (c.link) {
      std::error_code made;
      std::filesystem::create_hard_link(archive.folder / "out/game.zond", archive.folder / c.link,
                                        made);
      if (made) GTEST_SKIP() << "no hard links here: " << made.message();
    }
    archive.path = archive.folder / c.archive_arg;
    const ZondResult r = archive.Unpack({"--keep-going"}, archive.folder / c.output_arg);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(std::string("zond: ") + c.entry + ": Cannot create file \""), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("\". It is the archive being unpacked\n"), std::string::npos) << r.err;
    EXPECT_EQ(zond::testing::ReadFileBytes(archive.folder / "out/game.zond"), original);
    EXPECT_EQ(zond::testing::ReadFileBytes(archive.folder / "out/last.txt"), "2:last.txt");
  }
}

// With --keep-going the summary's counts add up to the table's count, also when the table
// itself is cut short (one failure for the entries it has no record of).
TEST(UnpackCommand, KeepGoingCountsAddUpToTheTable) {
  ArchiveBuilder builder;
  std::string names;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    builder.AddRecord({HashName(name), 0, 0, 0});
    names += std::string(name) + "\n";
  }
  builder.SetCount(6);
  TestFolder folder;
  const std::string bytes = builder.Bytes().substr(0, kHeaderSize + kRecordSize * 3 + 5);
  zond::testing::WriteFileBytes(folder / "short.zond", bytes);
  zond::testing::WriteFileBytes(folder / "names.list", names);
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    TestFolder out;
    const ZondResult r = ZondRunner()({"unpack", folder / "short.zond", "--names",
                                       folder / "names.list", "-o", out.path(), "--keep-going",
                                       "-j", jobs});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(": Stream read error ("), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\nzond: 3 entries failed, 3 written\n"), std::string::npos) << r.err;
    EXPECT_EQ(out.ListFiles(), "a.txt\nb.txt\nc.txt\n");
  }
}

TEST(UnpackCommand, BadDataKeepsAnExistingFile) {
  const NamedArchive archive({"good"});
  ArchiveBuilder builder;  // the same name, now over data that is not zlib
  builder.AddCompressed(HashName("good"), "definitely not zlib", 40);
  builder.WriteFile(archive.path);
  TestFolder out;
  zond::testing::WriteFileBytes(out / "good", "before");
  const ZondResult r = archive.Unpack({}, out.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zond: good: Data error (incorrect header check)\n");
  EXPECT_EQ(zond::testing::ReadFileBytes(out / "good"), "before");
}

// The output folder is made before any entry: one that cannot be made is reported by its own
// path and the system's reason, and no entry is tried.
TEST(UnpackCommand, AnOutputFolderThatCannotBeMadeIsReportedAsItself) {
  const NamedArchive archive({".hidden", "a/b.txt"});
  zond::testing::WriteFileBytes(archive.folder / "afile", "in the way");
  const std::string not_a_folder = platform::SystemErrorText(ENOTDIR);
  const struct {
    const char* output;  // under the archive's folder
    const char* reported;
  } cases[] = {
      {"afile", "afile"},
      {"afile/", "afile"},
      {"afile/sub", "afile/sub"},
      {"afile/sub/deeper", "afile/sub/deeper"},
  };
  for (const auto& c : cases) {
    const ZondResult r = archive.Unpack({}, archive.folder / c.output);
    EXPECT_EQ(r.status, 1) << c.output;
    EXPECT_EQ(r.out, "") << c.output;
    const std::string expected =
        "zond: Cannot create file \"" + platform::AbsolutePath(archive.folder / c.reported) + "\". ";
#if defined(_WIN32)
    EXPECT_EQ(r.err.rfind(expected, 0), 0u) << r.err;  // Windows' own reasons
#else
    EXPECT_EQ(r.err, expected + not_a_folder + "\n") << c.output;
#endif
  }
  EXPECT_EQ(zond::testing::ReadFileBytes(archive.folder / "afile"), "in the way");
}

// Nothing to write: the run says so, exits 0 and makes no folder it would not fill.
TEST(UnpackCommand, NothingToUnpackSaysSoAndMakesNoFolder) {
  TestFolder folder;
  // A file that passes the header rule with no entries, as a tar file can: 0 records, then bytes.
  zond::testing::WriteFileBytes(folder / "doc.zond", ArchiveBuilder().Bytes() + std::string(10220, 'x'));
  const NamedArchive three({"a.txt", "b.txt", "c.txt"});
  const struct {
    std::string archive;
    std::vector<std::string> extra;
    int status;  // an --include that takes nothing is an error of its own
    std::string out;
  } cases[] = {
      {folder / "doc.zond", {}, 0, "Nothing unpacked: the archive has no entries\n"},
      {three.path, {"--names", three.folder / "names.list", "--include", "*.ogg"}, 1,
       "Nothing unpacked: no entry of 3 is chosen\n"},
      {three.path, {"--names", three.folder / "names.list", "--exclude", "**"}, 0,
       "Nothing unpacked: no entry of 3 is chosen\n"},
  };
  for (const auto& c : cases) {
    TestFolder parent;
    std::vector<std::string> args = {"unpack", c.archive, "-o", parent / "out"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    ZondRunner zond;
    zond.default_names_path = folder / "none.list";
    const ZondResult r = zond(args);
    EXPECT_EQ(r.status, c.status) << c.out << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_FALSE(zond::testing::PathExists(parent / "out")) << c.out;
  }
}

// A file that passes the header rule as a table of no entries but holds more (a tar file) is
// most likely no archive: a warning says so; an empty archive gets none.
TEST(UnpackCommand, AFileOfNoEntriesButMoreBytesWarns) {
  TestFolder folder;
  zond::testing::WriteFileBytes(folder / "doc.tar", ArchiveBuilder().Bytes() + std::string(10220, 'x'));
  zond::testing::WriteFileBytes(folder / "empty.zond", ArchiveBuilder().Bytes());
  ZondRunner zond;
  zond.default_names_path = folder / "none.list";
  zond::testing::WriteFileBytes(zond.default_names_path, "");
  const ZondResult tar = zond({"unpack", folder / "doc.tar", "-o", folder / "out"});
  EXPECT_EQ(tar.status, 0);
  EXPECT_EQ(tar.err, "zond: warning: " + folder / "doc.tar" +
                         " holds no entries, yet 10220 bytes follow its header: it may be no ZOND archive\n");
  EXPECT_EQ(tar.out, "Nothing unpacked: the archive has no entries\n");
  const ZondResult empty = zond({"unpack", folder / "empty.zond", "-o", folder / "out"});
  EXPECT_EQ(empty.err, "");
}

TEST(UnpackCommand, ProgressBarOnlyOnATerminalAndWithoutQuiet) {
  const NamedArchive archive({"a", "b"});
  struct BarCase {
    bool terminal;
    bool quiet;
    bool bar;
  };
  for (const BarCase c : {BarCase{true, false, true}, BarCase{true, true, false},
                          BarCase{false, false, false}}) {
    TestFolder out;
    ZondRunner zond;
    zond.err_is_terminal = c.terminal;
    std::vector<std::string> args = {"unpack", archive.path, "--names", archive.folder / "names.list",
                                     "-o", out.path()};
    if (c.quiet) args.push_back("-q");
    const ZondResult r = zond(args);
    EXPECT_EQ(r.status, 0);
    if (c.bar) {
      EXPECT_NE(r.err.find("\r[########################] 100%  2/2 entries  6 B / 6 B"), std::string::npos)
          << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
  }
}

// The variable that asks for the program's own counters, set for one test.
class StageTimesAsked {
 public:
  StageTimesAsked() { Set("1"); }
  ~StageTimesAsked() { Set(nullptr); }

 private:
  static void Set(const char* value) {
#ifdef _WIN32
    _putenv_s("ZOND_STAGE_TIMES", value ? value : "");
#else
    value ? setenv("ZOND_STAGE_TIMES", value, 1) : unsetenv("ZOND_STAGE_TIMES");
#endif
  }
};

// ZOND_STAGE_TIMES: one line per stage on standard error after the run, with how often each
// happened (three files made and named in two folders); nothing without it.
TEST(UnpackCommand, StageTimesAreCountedWhenAskedFor) {
  const NamedArchive archive({"a/one.txt", "a/two.txt", "b/three.txt"});
  TestFolder out, quiet;
  std::string err;
  {
    const StageTimesAsked asked;
    const ZondResult r = archive.Unpack({"-q"}, out.path());
    ASSERT_EQ(r.status, 0) << r.err;
    err = r.err;
  }
  for (const char* line : {"create", "finish, place", "folders"}) {
    const size_t at = err.find(std::string("\n") + line + " ");
    ASSERT_NE(at, std::string::npos) << line << " in:\n" << err;
    const std::string rest = err.substr(at + 1, err.find('\n', at + 1) - at - 1);
    EXPECT_EQ(rest.substr(rest.rfind(' ') + 1), "3") << rest;  // the count ends the line
  }
  EXPECT_EQ(err.rfind("open archive, table ", 0), 0u) << err;
  const ZondResult plain = archive.Unpack({"-q"}, quiet.path());
  EXPECT_EQ(plain.err, "");
}

#if !defined(_WIN32)
size_t FilesBelow(const std::filesystem::path& folder) {
  size_t n = 0;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    n += it->is_regular_file() ? 1 : 0;
  }
  return n;
}

// Under a limit of open files that one worker works within, any number of workers does too:
// the folders kept open and the files held back share what the limit leaves, and no more
// workers start than fit. Every entry in a folder of its own, so that every worker wants more
// folders open than its share.
TEST(UnpackCommand, AnyNumberOfWorkersWorksWithinTheLimitOfOpenFiles) {
  std::vector<std::string> names;
  for (int i = 0; i < 600; ++i) names.push_back("d" + std::to_string(i) + "/f");
  const NamedArchive archive(names);
  for (const rlim_t limit : {rlim_t{48}, rlim_t{128}}) {
    for (const char* jobs : {"1", "15"}) {
      SCOPED_TRACE(std::to_string(limit) + " open files, -j " + jobs);
      TestFolder out;
      ZondResult r;
      {
        const zond::testing::OpenFileLimit lower(limit);
        r = archive.Unpack({"-j", jobs, "-q"}, out.path());
      }
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(FilesBelow(out.path()), names.size());
      EXPECT_EQ(zond::testing::ReadFileBytes(out / "d599/f"), "599:d599/f");
    }
  }
}

// While zond unpacks on 8 workers, a thread of the test swaps the output folder's parent for a
// link to another tree and back, again and again: every file of the run lands in one of the
// two trees, never some in each (the output folder is opened once, and every worker writes into
// that folder). Twenty runs, each as long as zond takes.
TEST(UnpackRace, AParentSwappedForALinkDoesNotSplitTheRun) {
  namespace fs = std::filesystem;
  TestFolder dir;
  ArchiveBuilder builder;
  std::string names;
  for (int i = 0; i < 1000; ++i) {
    const std::string name = "d" + std::to_string(i % 10) + "/f" + std::to_string(i) + ".txt";
    builder.AddStored(HashName(name), "content " + name);
    names += name + "\n";
  }
  builder.WriteFile(dir / "a.zond");
  zond::testing::WriteFileBytes(dir / "names.list", names);
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE(run);
    fs::remove_all(dir / "p"), fs::remove_all(dir / "p.real"), fs::remove_all(dir / "q");
    fs::create_directories(dir / "p"), fs::create_directories(dir / "q/out");
    testing::ZondProcess zond({"unpack", dir / "a.zond", "--names", dir / "names.list", "-o",
                               dir / "p/out", "-j", "8", "-q"},
                              dir / "stdout.txt", dir / "stderr.txt");
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
      std::error_code ignored;  // zond may make the folder in between: then a step fails
      while (!stop) {
        fs::rename(dir / "p", dir / "p.real", ignored);
        fs::create_directory_symlink(dir / "q", dir / "p", ignored);
        if (fs::is_symlink(dir / "p", ignored)) fs::remove(dir / "p", ignored);
        fs::rename(dir / "p.real", dir / "p", ignored);
      }
    });
    zond.Wait();
    stop = true;
    swapper.join();
    const size_t trees[] = {FilesBelow(dir / "p"), FilesBelow(dir / "p.real"), FilesBelow(dir / "q")};
    EXPECT_LE((trees[0] > 0) + (trees[1] > 0) + (trees[2] > 0), 1)
        << trees[0] << ", " << trees[1] << " and " << trees[2] << " files in the three trees";
  }
}
#endif

}  // namespace
}  // namespace zond::cli
