// zond unpack's choices of what to write and where: files already there (--overwrite,
// --skip-existing), --dry-run, entries named on the command line, -O and several archives.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "archive/output/output_path.h"
#include "cli/testing/named_archive.h"
#include "cli/testing/zond_process.h"
#include "cli/zond_cli.h"
#include "namebase/hash_name.h"
#include "platform/files.h"
#include "platform/testing/test_folder.h"

namespace zond::cli {
namespace {

using testing::NamedArchive;
using testing::ZondResult;
using testing::ZondRunner;
using zond::testing::ArchiveBuilder;
using zond::testing::ReadFileBytes;
using zond::testing::TestFolder;
using zond::testing::WriteFileBytes;
namespace fs = std::filesystem;

// The separator tells Windows from other systems at run time, and each has its own error number
// for a refused access, so the expected text is always the one of the system the test runs on.
std::string AccessDenied() {
  return platform::SystemErrorText(platform::PathSeparator() == '\\' ? 5 : EACCES);
}

// Gives only the core of the message: callers put "zond: " and the entry's name in front and the
// line end, or a hint, behind. The path is made absolute here because the message is expected to
// show it so, however the test spelled it.
std::string CannotCreate(const std::string& path, const std::string& reason) {
  return "Cannot create file \"" + platform::AbsolutePath(path) + "\". " + reason;
}

// With no options given, fs::permissions replaces the whole mode, so the write bits go for the
// owner as well. A file must therefore get its content before this call.
void MakeReadOnly(const std::string& path) {
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// What stands at a.txt before the run. The numeric value also appears in the failure labels, so a
// new state belongs at the end if old labels are to keep their meaning.
enum class Before { kNothing, kFile, kReadOnlyFile };

// Runs one single-entry archive against each mix of prior file and option, each time in a fresh
// folder. The prior content "old" differs from the entry's "0:a.txt", so reading the file back
// tells whether it was replaced.
TEST(UnpackExistingFiles, OverwriteSkipExistingAndReadOnlyFiles) {
  const NamedArchive archive({"a.txt"});
  const struct {
    Before before;
    std::vector<std::string> args;
    int status;
    std::string content;  // of a.txt afterwards
    // Text between the output folder and the line end in the summary. It is compared only when the
    // status is 0, so failing cases leave it empty.
    std::string summary_tail;
  } cases[] = {
      {Before::kNothing, {}, 0, "0:a.txt", ""},
      {Before::kNothing, {"--skip-existing"}, 0, "0:a.txt", "; 0 existing files kept"},
      {Before::kFile, {}, 0, "0:a.txt", ""},
      {Before::kFile, {"--overwrite"}, 0, "0:a.txt", ""},
      {Before::kFile, {"--skip-existing"}, 0, "old", "; 1 existing file kept"},
      {Before::kReadOnlyFile, {}, 1, "old", ""},
      {Before::kReadOnlyFile, {"--overwrite"}, 0, "0:a.txt", ""},
      {Before::kReadOnlyFile, {"--skip-existing"}, 0, "old", "; 1 existing file kept"},
  };
  for (const auto& c : cases) {
    const std::string label = std::to_string(static_cast<int>(c.before)) + " " +
                              (c.args.empty() ? "" : c.args[0]);
    TestFolder out;
    if (c.before != Before::kNothing) WriteFileBytes(out / "a.txt", "old");
    // Comes after the write above, because the file could not be filled as an ordinary user once
    // it is read-only.
    if (c.before == Before::kReadOnlyFile) MakeReadOnly(out / "a.txt");
    const ZondResult r = archive.Unpack(c.args, out.path());
    EXPECT_EQ(r.status, c.status) << label << ": " << r.err;
    EXPECT_EQ(ReadFileBytes(out / "a.txt"), c.content) << label;
    // Checked for failing cases too: a run that could not replace the file must leave nothing else
    // beside it, such as a half-made output.
    EXPECT_EQ(out.ListFiles(), "a.txt\n") << label;
    if (c.status == 0) {
      // "old" afterwards means that the entry was skipped, so the summary must count 0 entries.
      // Otherwise it counts the 7 bytes of "0:a.txt".
      const bool written = c.content != "old";
      EXPECT_EQ(r.out, "Unpacked " + std::string(written ? "1 entry (7 bytes, 1 named)" : "0 entries (0 bytes, 0 named)") +
                           " into " + out.path() + c.summary_tail + "\n")
          << label;
      EXPECT_EQ(r.err, "") << label;
    } else {
      // The hint about --overwrite follows the system's reason on the same line, so a read-only
      // file is distinguished from other refused accesses.
      EXPECT_EQ(r.err, "zond: a.txt: " + CannotCreate(out / "a.txt", AccessDenied()) +
                           " (it is read-only; --overwrite replaces it)\n")
          << label;
    }
  }
}

// The counts add up: kept files are counted as files (two entries of one path, one file), and
// with --keep-going the failure line counts the entries skipped for them too.
TEST(UnpackExistingFiles, CountsOfKeptFilesAddUp) {
  // Five entries lead to four files: a.txt twice, then b.txt, bad.bin and c.txt. With a.txt and
  // c.txt already there, two files are kept but three entries are skipped, which is why the
  // summary gives both numbers.
  TestFolder folder;
  ArchiveBuilder builder;
  builder.AddStored(HashName("a.txt"), "first a");
  builder.AddStored(HashName("a.txt"), "second a");
  builder.AddStored(HashName("b.txt"), "b");
  builder.AddCompressed(HashName("bad.bin"), "definitely not zlib", 40);
  builder.AddStored(HashName("c.txt"), "c");
  builder.WriteFile(folder / "a.zond");
  WriteFileBytes(folder / "names.list", "a.txt\nb.txt\nbad.bin\nc.txt\n");
  folder.Write("out/a.txt", "kept");
  folder.Write("out/c.txt", "kept too");
  const std::vector<std::string> base = {"unpack", folder / "a.zond", "--names", folder / "names.list",
                                         "-o", folder / "out", "--skip-existing"};
  std::vector<std::string> without_bad = base;
  // Leaves the damaged entry out so that the first run succeeds and prints its summary: of four
  // chosen entries, one is written and three are skipped.
  without_bad.insert(without_bad.end(), {"--exclude", "bad.bin"});
  const ZondResult kept = ZondRunner()(without_bad);
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(kept.out, "Unpacked 1 entry (1 byte, 1 named) into " + folder / "out/" +
                          "; 2 existing files kept (3 entries skipped)\n");
  // Without this, b.txt would count as already there in the second run, giving 0 written and 4
  // skipped instead of 1 and 3.
  std::filesystem::remove(folder / "out/b.txt");  // written by the first run
  std::vector<std::string> keep_going = base;
  keep_going.push_back("--keep-going");
  const ZondResult failed = ZondRunner()(keep_going);
  EXPECT_EQ(failed.status, 1);
  // All five entries are accounted for: 1 failed, 1 written and 3 skipped.
  EXPECT_EQ(failed.err, "zond: bad.bin: Data error (incorrect header check)\n"
                        "zond: 1 entry failed, 1 written, 3 skipped for files already there\n");
  EXPECT_EQ(ReadFileBytes(folder / "out/a.txt"), "kept");
}

// A kept file's entry is not read at all: its bad data fails nothing.
TEST(UnpackExistingFiles, AKeptFileSkipsTheEntrysWork) {
  // The same damaged entry is run twice over an existing bad.bin. Skipping succeeds because the
  // data is never decompressed; replacing then fails, which proves that the data really is bad and
  // that the first success came from the skip.
  TestFolder folder;
  ArchiveBuilder builder;
  builder.AddCompressed(HashName("bad.bin"), "definitely not zlib", 40);
  builder.AddStored(HashName("fine.txt"), "fine");
  builder.WriteFile(folder / "a.zond");
  WriteFileBytes(folder / "names.list", "bad.bin\nfine.txt\n");
  folder.Write("out/bad.bin", "kept");
  const std::vector<std::string> base = {"unpack", folder / "a.zond", "--names",
                                         folder / "names.list", "-o", folder / "out"};
  std::vector<std::string> skip = base;
  skip.push_back("--skip-existing");
  const ZondResult kept = ZondRunner()(skip);
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(ReadFileBytes(folder / "out/bad.bin"), "kept");
  EXPECT_EQ(ReadFileBytes(folder / "out/fine.txt"), "fine");
  // Runs in the folder the first run left. bad.bin comes first in the table, so the run ends
  // there, and its old content must survive the failed replacement.
  const ZondResult replaced = ZondRunner()(base);
  EXPECT_EQ(replaced.status, 1);
  EXPECT_EQ(replaced.err, "zond: bad.bin: Data error (incorrect header check)\n");
  EXPECT_EQ(ReadFileBytes(folder / "out/bad.bin"), "kept");
}

// The lines of an output, the last one (the summary) apart.
std::pair<std::set<std::string>, std::string> ListedAndSummary(const std::string& out) {
  // A set, because several workers may list their files in any order. Duplicate lines merge, so
  // this can't show a file that is listed twice.
  std::set<std::string> listed;
  std::string line, last;
  std::istringstream lines(out);
  while (std::getline(lines, line)) {
    // Each line is held back until the next one arrives, so the final line never enters the set.
    // For "a", "b", "Unpacked 2" the set is {a, b} and the summary "Unpacked 2". Empty output
    // gives an empty set and an empty string.
    if (!last.empty()) listed.insert(last);
    last = line;
  }
  return {listed, last};
}

// -v lists each file once it is kept, on any number of workers; a file that the run takes back
// (after a failure without --keep-going) is not listed. -n is --dry-run.
TEST(UnpackOptions, VerboseListsEachFileKeptAndDryRunHasAShortForm) {
  // The damaged entry stands third of four, so two files come before it in table order and one
  // after it. That position decides which files the failing run below may list.
  TestFolder folder;
  ArchiveBuilder builder;
  builder.AddStored(HashName("a.txt"), "a").AddStored(HashName("dir/b.txt"), "b");
  builder.AddCompressed(HashName("bad.bin"), "definitely not zlib", 40);
  builder.AddStored(HashName("c.txt"), "c");
  builder.WriteFile(folder / "a.zond");
  WriteFileBytes(folder / "names.list", "a.txt\ndir/b.txt\nbad.bin\nc.txt\n");
  const std::string sep(1, platform::PathSeparator());
  const std::string out = folder / "out";
  // Every call writes to the same output folder and doesn't clear it, so the state left by one
  // call is what the next one meets.
  const auto run = [&](std::vector<std::string> more) {
    std::vector<std::string> args = {"unpack", folder / "a.zond", "--names", folder / "names.list", "-o", out};
    args.insert(args.end(), more.begin(), more.end());
    return ZondRunner()(args);
  };
  for (const char* jobs : {"1", "8"}) {
    const ZondResult all = run({"-v", "-j", jobs, "--exclude", "bad.bin"});
    EXPECT_EQ(all.status, 0) << all.err;
    const auto [listed, summary] = ListedAndSummary(all.out);
    const std::set<std::string> expected = {out + sep + "a.txt", out + sep + "dir" + sep + "b.txt",
                                            out + sep + "c.txt"};
    EXPECT_EQ(listed, expected) << jobs;
    EXPECT_EQ(summary.rfind("Unpacked 3 entries", 0), 0u) << summary;
    // Gives the second pass, and the failing run after the loop, an output folder that doesn't
    // exist yet.
    fs::remove_all(out);
  }
  // Without --keep-going the result must match a run in table order, even on 8 workers: a.txt and
  // dir/b.txt stay, while c.txt, which another worker may have finished already, must not be
  // listed.
  const ZondResult failed = run({"-v", "-j", "8"});
  EXPECT_EQ(failed.status, 1);
  const std::set<std::string> kept = {out + sep + "a.txt", out + sep + "dir" + sep + "b.txt"};
  const auto [listed, last] = ListedAndSummary(failed.out);  // no summary: its last line is a file
  // The helper split off the last line as a summary, but this output has none, so that line is put
  // back before comparing.
  std::set<std::string> all = listed;
  all.insert(last);
  EXPECT_EQ(all, kept) << failed.out;
  // Neither form writes, so both calls see the same folder and must print the same text.
  EXPECT_EQ(run({"-n"}).out, run({"--dry-run"}).out);
  // The summary appears even though bad.bin is among the entries: a dry run doesn't decompress, so
  // damaged data goes unnoticed there.
  EXPECT_NE(run({"-n"}).out.find("Would unpack"), std::string::npos);
  // Status 2 marks a command line that is refused, as opposed to status 1 for a run in which
  // something failed.
  EXPECT_EQ(run({"-v", "-q"}).status, 2);
  EXPECT_EQ(run({"-v", "-O"}).status, 2);
}

// The messages use the long names even where the short form was given, so "-O" is reported as
// --to-stdout. Each case needs at least two arguments, because the second one serves as its label.
TEST(UnpackOptions, OptionsThatExcludeEachOther) {
  const NamedArchive archive({"a.txt"});
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--overwrite", "--skip-existing"}, "zond: --overwrite excludes --skip-existing\n"},
      {{"-O", "-o", "x"}, "zond: --output excludes --to-stdout\n"},
      {{"-O", "--dry-run"}, "zond: --dry-run excludes --to-stdout\n"},
      {{"-O", "--skip-existing"}, "zond: --skip-existing excludes --to-stdout\n"},
      {{"-O", "--overwrite"}, "zond: --overwrite excludes --to-stdout\n"},
  };
  for (const auto& c : cases) {
    // No output folder is given, so a run that wrongly went ahead would unpack beside the archive,
    // into "a" for a.zond. The check below looks for that folder.
    const ZondResult r = archive.Unpack(c.args);
    EXPECT_EQ(r.status, 2) << c.args[1];
    EXPECT_EQ(r.err, c.err) << c.args[1];
    EXPECT_FALSE(fs::exists(archive.folder / "a")) << c.args[1];
  }
}

// "@" in a text stands for the output folder (with its separator).
std::string At(std::string text, const std::string& folder) {
  // The search goes on behind the inserted text. A folder whose own path holds an "@" is thus not
  // expanded again, which would otherwise never end.
  for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + folder.size()))
    text.replace(at, 1, folder);
  return text;
}

// Entry contents are the table index, a colon and the name, so "0:new.txt" is 9 bytes and
// "2:locked.txt" is 12. The second dup.txt counts as a replace because the first one would have
// made the file by then.
TEST(UnpackDryRun, PrintsWhatWouldBeWrittenAndWritesNothing) {
  const NamedArchive archive({"new.txt", "old.txt", "locked.txt", "dup.txt", "dup.txt"});
  const std::string locked_fails =
      "zond: locked.txt: Cannot create file \"@locked.txt\". " + AccessDenied() +
      " (it is read-only; --overwrite replaces it)\n";  // as the run says it
  // By default the run ends at locked.txt, so neither dup.txt nor a summary is printed.
  // --overwrite takes all five entries, 9 + 9 + 12 + 9 + 9 = 48 bytes. --skip-existing leaves
  // three, 27 bytes; the second dup.txt is still a replace there, because only files from before
  // the run are skipped.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{}, 1, "new\t9\t@new.txt\nreplace\t9\t@old.txt\n", locked_fails},
      {{"--overwrite"}, 0,
       "new\t9\t@new.txt\nreplace\t9\t@old.txt\nreplace\t12\t@locked.txt\nnew\t9\t@dup.txt\n"
       "replace\t9\t@dup.txt\nWould unpack 5 entries (48 bytes) into @: 2 new, 3 replace, 0 skip\n",
       ""},
      {{"--skip-existing"}, 0,
       "new\t9\t@new.txt\nskip\t9\t@old.txt\nskip\t12\t@locked.txt\nnew\t9\t@dup.txt\n"
       "replace\t9\t@dup.txt\nWould unpack 3 entries (27 bytes) into @: 2 new, 1 replace, 2 skip\n",
       ""},
      {{"--keep-going"}, 1,
       "new\t9\t@new.txt\nreplace\t9\t@old.txt\nnew\t9\t@dup.txt\nreplace\t9\t@dup.txt\n",
       locked_fails + "zond: 1 entry failed, 4 would be written\n"},
  };
  for (const auto& c : cases) {
    const std::string label = c.args.empty() ? "default" : c.args[0];
    TestFolder out;
    WriteFileBytes(out / "old.txt", "old");
    WriteFileBytes(out / "locked.txt", "locked");
    MakeReadOnly(out / "locked.txt");
    std::vector<std::string> args = c.args;
    args.push_back("--dry-run");
    const ZondResult r = archive.Unpack(args, out.path());
    EXPECT_EQ(r.status, c.status) << label << ": " << r.err;
    // The "@" marks are filled in only here, since each case has a new output folder whose path
    // isn't known when the table is built.
    EXPECT_EQ(r.out, At(c.out, out.path())) << label;
    EXPECT_EQ(r.err, At(c.err, out.path())) << label;
    // The listing shows that no file was added, and the content check that the file reported as
    // "replace" was left alone.
    EXPECT_EQ(out.ListFiles(), "locked.txt\nold.txt\n") << label;
    EXPECT_EQ(ReadFileBytes(out / "old.txt"), "old") << label;
  }
}

// Names and data ranges are checked as the run checks them; a missing output folder is not made.
TEST(UnpackDryRun, ChecksNamesAndDataRangesAndMakesNoFolder) {
  // One good entry, one with an unsafe name and one whose data isn't in the file. --keep-going
  // lets a single dry run report both failures and still count the good entry.
  TestFolder folder;
  ArchiveBuilder builder;
  builder.AddStored(HashName("ok.txt"), "ok");
  builder.AddStored(HashName("../escape"), "x");
  builder.AddRecord({HashName("short.bin"), 0x7FFFFFF0, 100, 100});  // data past the end
  builder.WriteFile(folder / "a.zond");
  WriteFileBytes(folder / "names.list", "ok.txt\n../escape\nshort.bin\n");
  const ZondResult r = ZondRunner()({"unpack", folder / "a.zond", "--names", folder / "names.list",
                                     "-o", folder / "out", "--dry-run", "--keep-going"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "new\t2\t" + folder / "out/ok.txt" + "\n");
  EXPECT_EQ(r.err,
            "zond: ../escape: Unsafe file name \"../escape\"\n"
            "zond: short.bin: Stream read error\n"
            "zond: 2 entries failed, 1 would be written\n");
  EXPECT_FALSE(fs::exists(folder / "out"));
  // The inputs are all that is left, so the dry run made no file anywhere in the test folder, not
  // just none in the output folder.
  EXPECT_EQ(folder.ListFiles(), "a.zond\nnames.list\n");
}

// Every file and folder below `root`, links as links, for a look before and after.
std::set<std::string> Everything(const std::string& root) {
  // The iterator doesn't follow links to folders by default, so a link is listed but not what lies
  // behind it. The " link" mark makes a link that was swapped for a real folder of the same name
  // show up. Contents aren't compared, only names.
  std::set<std::string> all;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    all.insert(e.path().lexically_relative(root).generic_string() + (e.is_symlink() ? " link" : ""));
  }
  return all;
}

// The failure lines of a --keep-going run's errors, without the count that closes them.
std::string FailureLines(const std::string& err) {
  // The closing count has to go because a run says "written" and a dry run "would be written".
  // Only the singular form is looked for, so a case must fail exactly one entry; with no such line
  // the whole text is returned.
  return err.substr(0, err.rfind("zond: 1 entry failed"));
}

// The dry run walks the output as the run does: an entry that the run would fail fails in the
// dry run with the run's own message, and nothing is written. Each case readies the output
// folder, then the dry run and the run go over the same archive; the archive's own entry
// `a.zond` stands for an entry whose output is the archive.
TEST(UnpackDryRun, FailsEveryEntryThatTheRunWouldFailWithTheRunsMessage) {
  // Each entry serves a case: case/a.txt meets the blocked folder or the link, a.zond meets the
  // archive itself, and b.txt is the one that succeeds.
  const NamedArchive archive({"case/a.txt", "b.txt", "a.zond"});
  const std::string in_archive_folder = archive.folder.path();
  const struct {
    const char* label;
    // Called twice for each case, once for the dry run's folder and once for the run's, so it must
    // build the same state each time. It may ignore its argument and return a fixed folder.
    std::function<std::string(const TestFolder& out)> ready;  // gives the output folder
    // Only a part of the message, looked for in the dry run's errors. The full lines are compared
    // between the two runs instead.
    std::string reason;
  } cases[] = {
      {"a file where a folder must go",
       [](const TestFolder& out) {
         fs::create_directories(out / "o");
         // A plain file takes the name of the folder that case/a.txt needs.
         WriteFileBytes(out / "o/case", "file");
         return out / "o";
       },
       platform::SystemErrorText(platform::PathSeparator() == '\\' ? 3 : ENOTDIR)},
      {"the archive itself as an output",
       [&](const TestFolder&) { return in_archive_folder; }, platform::kIsTheArchiveReason},
#if !defined(_WIN32)
      {"a symbolic link on the path",
       [](const TestFolder& out) {
         // The link's target lies beside the output folder, not in it, so following the link would
         // lead outside.
         fs::create_directories(out / "o"), fs::create_directories(out / "elsewhere");
         fs::create_directory_symlink(out / "elsewhere", out / "o/case");
         return out / "o";
       },
       "/o/case\" is a symbolic link"},
      {"the archive through a hard link",
       [&](const TestFolder& out) {
         fs::create_directories(out / "o");
         // Gives the archive a second name exactly where the entry a.zond would be written, so
         // comparing paths alone wouldn't reveal that they are the same file.
         fs::create_hard_link(archive.path, out / "o/a.zond");
         return out / "o";
       },
       platform::kIsTheArchiveReason},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TestFolder dry_folder, run_folder;
    const std::string dry_out = c.ready(dry_folder), run_out = c.ready(run_folder);
    const std::set<std::string> before = Everything(dry_out);
    // The dry run must go first: in the case where the output is the archive's own folder, both
    // runs share that folder, and the real run writes files into it.
    const ZondResult dry = archive.Unpack({"--dry-run", "--keep-going"}, dry_out);
    EXPECT_EQ(Everything(dry_out), before);
    const ZondResult run = archive.Unpack({"--keep-going"}, run_out);
    EXPECT_EQ(dry.status, 1) << dry.out;
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(dry.err.find(c.reason), std::string::npos) << dry.err;
    // Replaces the output folder's path with "OUT", since the two runs use different folders. The
    // absolute form goes first: if the given path is a relative one, it may be contained in the
    // absolute form, and replacing it first would leave a remainder behind.
    const auto relative = [](const std::string& err, const std::string& out) {
      std::string text = FailureLines(err);
      for (size_t at; (at = text.find(platform::AbsolutePath(out))) != std::string::npos;)
        text.replace(at, platform::AbsolutePath(out).size(), "OUT");
      for (size_t at; (at = text.find(out)) != std::string::npos;) text.replace(at, out.size(), "OUT");
      return text;
    };
    EXPECT_EQ(relative(dry.err, dry_out), relative(run.err, run_out));
  }
}

#if !defined(_WIN32)
// A folder the user cannot write in: the dry run checks the rights as the run meets them (on
// the open folder, for the user zond runs as), so it fails the entry whose file would go
// there. Root may write anywhere, so under root the two run as the user nobody.
TEST(UnpackDryRun, AFolderTheUserCannotWriteFailsItsEntries) {
  // Command put in front of zond to change the user. It stays empty for an ordinary user, whose
  // own rights are already limited.
  std::vector<std::string> through;
  if (geteuid() == 0) {
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv to leave root";
    through = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  const NamedArchive archive({"ro/c.txt", "b.txt"});
  // Sets rwxr-xr-x, so that the other user can enter the test folder and read the archive and the
  // name list but not write there.
  fs::permissions(archive.folder.path(), fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
  fs::create_directories(archive.folder / "o/ro");
  // The other user must own both folders: it needs to write b.txt into "o", and the owner's bits
  // set on "o/ro" below must be the ones that apply to it.
  if (geteuid() == 0) {
    for (const char* folder : {"o", "o/ro"}) ASSERT_EQ(chown((archive.folder / folder).c_str(), 65534, 65534), 0);
  }
  // Read and enter, but no write, so the folder can be opened and only making a file in it is
  // refused.
  fs::permissions(archive.folder / "o/ro", fs::perms::owner_read | fs::perms::owner_exec);
  const std::string failure = "zond: ro/c.txt: " + CannotCreate(archive.folder / "o/ro/c.txt", AccessDenied());
  // The dry run goes first, because the real run writes b.txt and the check that it is absent
  // would then fail.
  for (const bool dry : {true, false}) {
    SCOPED_TRACE(dry ? "dry run" : "run");
    std::vector<std::string> args = {"unpack", archive.path, "--names", archive.folder / "names.list",
                                      "-o", archive.folder / "o", "--keep-going", "-q"};
    if (dry) args.push_back("--dry-run");
    testing::ZondProcess zond(args, archive.folder / "out.txt", archive.folder / "err.txt", "/dev/null", through);
    EXPECT_EQ(zond.Wait(), 1);
    // Including the line end in the comparison proves that nothing follows the system's reason, in
    // particular not the hint about --overwrite, which belongs to read-only files. The closing
    // count behind it isn't compared.
    EXPECT_EQ(zond.Errors().substr(0, failure.size() + 1), failure + "\n");
    if (dry) EXPECT_FALSE(fs::exists(archive.folder / "o/b.txt"));
  }
  // Checked after the loop, once the real run is done: the failure in "ro" must not have kept the
  // other entry from being written.
  EXPECT_EQ(ReadFileBytes(archive.folder / "o/b.txt"), "1:b.txt");
}
#endif

TEST(UnpackSelection, EntriesNamedOnTheCommandLine) {
  const NamedArchive archive({"music/theme.ogg", "music/a[1].ogg", "readme.txt", "text/b.txt"});
  const struct {
    std::vector<std::string> args;
    std::string files;
    int status;
    std::string err;
  } cases[] = {
      {{"readme.txt"}, "readme.txt\n", 0, ""},
      {{"music/*.ogg"}, "music/a[1].ogg\nmusic/theme.ogg\n", 0, ""},
      {{"music/a[1].ogg"}, "music/a[1].ogg\n", 0, ""},  // a name taken literally
      {{"music/[t]*"}, "music/theme.ogg\n", 0, ""},
      {{"#" + Hex8(HashName("text/b.txt"))}, "text/b.txt\n", 0, ""},
      {{"**", "--exclude", "music/**"}, "readme.txt\ntext/b.txt\n", 0, ""},
      {{"music/**", "--include", "**/t*"}, "music/theme.ogg\n", 0, ""},
      {{"readme.txt", "missing.txt", "#00000001"}, "readme.txt\n", 1,
       "zond: missing.txt: Not found in archive\nzond: #00000001: Not found in archive\n"},
      // Named, then excluded: found, so no error.
      {{"readme.txt", "--exclude", "*.txt"}, "", 0, ""},
  };
  for (const auto& c : cases) {
    TestFolder out;
    const ZondResult r = archive.Unpack(c.args, out.path());
    EXPECT_EQ(r.status, c.status) << c.args[0] << ": " << r.err;
    EXPECT_EQ(r.err, c.err) << c.args[0];
    EXPECT_EQ(out.ListFiles(), c.files) << c.args[0];
  }
}

TEST(UnpackToStandardOutput, TheChosenEntriesBytesInTableOrder) {
  // Same path twice and a case collision: -O keeps table order, whatever a run on disk does.
  const NamedArchive archive({"b.txt", "a.txt", "dir/c.txt", "B.TXT", "b.txt"});
  // The leading digit of each content is the entry's table index, so the expected output shows the
  // order directly. In the last case dir/c.txt is asked for before a.txt, yet index 1 comes out
  // before index 2. In the third, "*" doesn't cross a slash, so dir/c.txt stays out, and a.txt is
  // excluded, leaving 0, 3 and 4.
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"-O"}, "0:b.txt1:a.txt2:dir/c.txt3:B.TXT4:b.txt"},
      {{"--to-stdout", "b.txt"}, "0:b.txt4:b.txt"},
      {{"-O", "*.txt", "B.TXT", "--exclude", "a*"}, "0:b.txt3:B.TXT4:b.txt"},
      {{"-O", "#" + Hex8(HashName("dir/c.txt")), "a.txt"}, "1:a.txt2:dir/c.txt"},
  };
  for (const auto& c : cases) {
    const ZondResult r = archive.Unpack(c.args);
    EXPECT_EQ(r.status, 0) << c.args.back() << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.args.back();
    EXPECT_EQ(r.err, "") << c.args.back();
    // The archive's folder is where the default output folder would appear, so that is the place
    // to look for stray files.
    EXPECT_EQ(archive.folder.ListFiles(), "a.zond\nnames.list\n") << "nothing on disk";
  }
}

// A long -O run to a pipe shows a progress bar on the terminal behind standard error, unless
// -q; standard output carries the bytes alone.
TEST(UnpackToStandardOutput, AProgressBarOnTheTerminalOfStandardError) {
  // Only standard error is set to be a terminal here. The exact match on standard output shows
  // that no part of the bar gets mixed into the entries' bytes.
  const NamedArchive archive({"a.txt", "b.txt", "c.txt"});
  ZondRunner zond;
  zond.err_is_terminal = true;
  const std::vector<std::string> base = {"unpack", archive.path, "--names", archive.folder / "names.list", "-O"};
  const ZondResult bar = zond(base);
  EXPECT_EQ(bar.status, 0) << bar.err;
  EXPECT_EQ(bar.out, "0:a.txt1:b.txt2:c.txt");
  EXPECT_NE(bar.err.find("] 100%  3/3 entries"), std::string::npos) << bar.err;  // the bar fits the line
  std::vector<std::string> quiet = base;
  quiet.push_back("-q");
  EXPECT_EQ(zond(quiet).err, "");
}

// The damaged entry stands between two good ones. Bytes already sent can't be taken back, so the
// first entry's "1" stays in the output even when the run stops; with --keep-going the third entry
// follows, giving "12".
TEST(UnpackToStandardOutput, RefusedOnATerminalAndFailuresAsUsual) {
  TestFolder folder;
  ArchiveBuilder builder;
  builder.AddStored(HashName("one"), "1");
  builder.AddCompressed(HashName("bad"), "definitely not zlib", 40);
  builder.AddStored(HashName("two"), "2");
  builder.WriteFile(folder / "a.zond");
  WriteFileBytes(folder / "names.list", "one\nbad\ntwo\n");
  const std::vector<std::string> base = {"unpack", folder / "a.zond", "--names",
                                         folder / "names.list", "-O"};
  const struct {
    bool terminal;
    std::vector<std::string> more;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {true, {}, 1, "", "zond: -O: standard output is a terminal; send it to a file or a pipe\n"},
      {false, {}, 1, "1", "zond: bad: Data error (incorrect header check)\n"},
      {false, {"--keep-going"}, 1, "12",
       "zond: bad: Data error (incorrect header check)\nzond: 1 entry failed, 2 written\n"},
  };
  for (const auto& c : cases) {
    ZondRunner zond;
    zond.out_is_terminal = c.terminal;
    std::vector<std::string> args = base;
    args.insert(args.end(), c.more.begin(), c.more.end());
    const ZondResult r = zond(args);
    EXPECT_EQ(r.status, c.status) << c.err;
    EXPECT_EQ(r.out, c.out) << c.err;
    EXPECT_EQ(r.err, c.err);
  }
}

// Standard output that takes some bytes and then fails, as a full disk does.
class FailingOutput : public std::streambuf {
 public:
  explicit FailingOutput(size_t room) : room_(room) {}
  // The bytes accepted so far, read by the test once the run is over.
  std::string taken;

 protected:
  // No put area is ever set, so single characters arrive here one by one. An end-of-file argument
  // carries no character and must be answered with some other value, as returning it would signal
  // a failure.
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }
  // Takes what fits and returns that count. A count below n is what makes the stream's write set
  // its bad bit. With room for 5, "0:one" fits whole and the next write gets 0.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::streamsize put = std::min<std::streamsize>(n, static_cast<std::streamsize>(room_));
    taken.append(s, static_cast<size_t>(put));
    room_ -= static_cast<size_t>(put);
    return put;
  }

 private:
  // Bytes still accepted. It can't drop below zero, as at most this many are taken at a time.
  size_t room_;
};

TEST(UnpackToStandardOutput, AWriteErrorEndsTheRunOnceWithTheReason) {
  const NamedArchive archive({"one", "two", "three"});
  for (const bool keep_going : {false, true}) {
    // Exactly the length of "0:one", so the first entry goes out whole and the failure falls on
    // the second.
    FailingOutput failing(5);
    std::ostream out(&failing);
    std::istringstream in;
    std::ostringstream err;
    std::vector<std::string> args = {"zond", "unpack", archive.path, "--names",
                                     archive.folder / "names.list", "-O"};
    if (keep_going) args.push_back("--keep-going");
    // The console is built by hand to bring in the failing stream. The function in it supplies the
    // reason, so the expected text doesn't depend on the real system's last error.
    const ZondConsole console{in, out, err, false, "", [] { return std::string("No space left on device"); },
                              false, {}};
    EXPECT_EQ(RunZond(args, console), 1);
    // The same single line with and without --keep-going: once the output is broken no later entry
    // could succeed, so neither failures per entry nor a closing count may follow.
    EXPECT_EQ(err.str(), "zond: standard output: No space left on device\n") << keep_going;
    EXPECT_EQ(failing.taken, "0:one");
  }
}

// Two archives beside each other, named by one name base.
struct TwoArchives {
  // Both archives hold x.txt, with different contents, so unpacking them into one shared folder
  // would lose a file. The second archive's name also checks that ".en.ZOND" is cut off, capitals
  // included, to give the folder "second".
  TwoArchives() {
    ArchiveBuilder first;
    first.AddStored(HashName("x.txt"), "x");
    first.WriteFile(folder / "first.zond");
    ArchiveBuilder second;
    second.AddStored(HashName("y.txt"), "y");
    second.AddStored(HashName("x.txt"), "second x");
    second.WriteFile(folder / "second.en.ZOND");
    WriteFileBytes(folder / "names.list", "x.txt\ny.txt\n");
  }
  ZondResult Unpack(std::vector<std::string> args) const {
    // The shared options go in front, so callers pass just archives, entry names and further
    // options, in the order they want to test.
    args.insert(args.begin(), {"unpack", "--names", folder / "names.list"});
    return ZondRunner()(args);
  }
  TestFolder folder;
};

// Compares listings without regard to order, so an expected list can be put together from parts
// that aren't sorted.
std::set<std::string> Lines(const std::string& text) {
  std::set<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

// The folder as the summary prints it: absolute and with a closing separator.
std::string Root(const std::string& folder) {
  return platform::AbsolutePath(folder) + platform::PathSeparator();
}

TEST(UnpackManyArchives, EachIntoItsOwnFolder) {
  const TwoArchives two;
  const std::string first = two.folder / "first.zond";
  const std::string second = two.folder / "second.en.ZOND";
  const std::string dir = two.folder / "dir";
  const std::string sep(1, platform::PathSeparator());
  // The second archive's total of 9 bytes is "y" plus "second x". Entry names may stand between
  // archives and apply to all of them: y.txt is no error although the first archive lacks it,
  // while "nothing" is in neither. An archive that can't be opened doesn't stop the next one, but
  // two that would share a folder stop the run before anything is written.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
    std::string files;  // under the test folder, the archives and names.list aside
  } cases[] = {
      {{first, second},
       0,
       "Unpacked 1 entry (1 byte, 1 named) into " + Root(two.folder / "first") + "\n" +
           "Unpacked 2 entries (9 bytes, 2 named) into " + Root(two.folder / "second") + "\n",
       "",
       "first/x.txt\nsecond/x.txt\nsecond/y.txt\n"},
      {{first, second, "-o", dir},
       0,
       "Unpacked 1 entry (1 byte, 1 named) into " + Root(dir + sep + "first") + "\n" +
           "Unpacked 2 entries (9 bytes, 2 named) into " + Root(dir + sep + "second") + "\n",
       "",
       "dir/first/x.txt\ndir/second/x.txt\ndir/second/y.txt\n"},
      {{first, "y.txt", second, "nothing"},
       1,
       // Nothing chosen in the first: said so, and no folder claimed or made for it.
       first + ": Nothing unpacked: no entry of 1 is chosen\n" +
           "Unpacked 1 entry (1 byte, 1 named) into " + Root(two.folder / "second") + "\n",
       "zond: nothing: Not found in any archive\n",
       "second/y.txt\n"},
      {{two.folder / "missing.zond", second},
       1,
       "Unpacked 2 entries (9 bytes, 2 named) into " + Root(two.folder / "second") + "\n",
       "zond: Cannot open file \"" + platform::AbsolutePath(two.folder / "missing.zond") + "\". " +
           platform::SystemErrorText(platform::PathSeparator() == '\\' ? 2 : ENOENT) + "\n",
       "second/x.txt\nsecond/y.txt\n"},
      {{first, first},
       1,
       "",
       "zond: " + first + " and " + first + " would both unpack into " + Root(two.folder / "first") + "\n",
       ""},
  };
  for (const auto& c : cases) {
    const std::string label = c.args[1];
    std::error_code ignored;
    // All cases share one test folder, so the folders made by the case before must go first or
    // they would show up in this one's listing.
    for (const char* made : {"first", "second", "dir"}) fs::remove_all(two.folder / made, ignored);
    const ZondResult r = two.Unpack(c.args);
    EXPECT_EQ(r.status, c.status) << label << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << label;
    EXPECT_EQ(r.err, c.err) << label;
    // The three input files are added to the expected list, which also proves that no run removed
    // or renamed them.
    EXPECT_EQ(Lines(two.folder.ListFiles()), Lines(c.files + "first.zond\nnames.list\nsecond.en.ZOND\n"))
        << label;
  }
}

}  // namespace
}  // namespace zond::cli
