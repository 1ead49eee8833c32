/*
 * Runs whole command lines through ZondRunner and checks exit status, standard output, standard
 * error and the files left behind. A test usually builds a source tree in one TestFolder and
 * writes the archive into another, so the output cannot become part of the input. What pack wrote
 * is then judged by running list, unpack or verify on it, with a name base from --names-out or one
 * written by hand. Where part of a text varies, a prefix or a fragment is checked instead of the
 * whole. The last tests are kept out of Windows builds because they use file names, permission
 * bits and file kinds of POSIX systems.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "archive/testing/archive_builder.h"
#include "archive/testing/zlib_fixtures.h"
#include "cli/testing/zond_runner.h"
#include "namebase/hash_name.h"
#include "platform/files.h"
#include "platform/testing/test_folder.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#endif

namespace zond::cli {
namespace {

using testing::ZondResult;
using testing::ZondRunner;
using zond::testing::TestFolder;

// Five files, each for its own case: one that compresses well, one that does not, an empty one,
// one several folders down and one named by its hash. Other tests count on the totals: 5 entries,
// 4 of them with real names, and 20000 + 7000 + 0 + 1 + 8 = 27009 bytes.
void PutSampleTree(const TestFolder& tree) {
  tree.Write("readme.txt", zond::testing::CompressibleBytes(20000));
  tree.Write("music/theme.ogg", zond::testing::IncompressibleBytes(7000));
  tree.Write("music/empty.dat", "");
  tree.Write("deep/a/b/c.bin", "c");
  tree.Write("__Unknown/00C0FFEE", "nameless");
}

// Packs, lists, unpacks and verifies the same tree in both byte orders. The commands after pack
// get no byte-order flag, so they have to tell the order from the archive itself.
TEST(PackCommand, PackListUnpackRoundTripInBothByteOrders) {
  TestFolder tree;
  PutSampleTree(tree);
  for (bool big_endian : {false, true}) {
    TestFolder work;
    std::vector<std::string> args = {"pack", tree.path(), "-o", work / "s.zond", "--names-out",
                                     work / "names.list"};
    if (big_endian) args.push_back("--big-endian");
    const ZondResult pack = ZondRunner()(args);
    ASSERT_EQ(pack.status, 0) << pack.err;
    // rfind from position 0 can match only at the start, so this is a prefix check that leaves the
    // archive size open. Of the five files only the long compressible one counts as compressed.
    EXPECT_EQ(pack.out.rfind("Packed 5 entries (1 compressed) into " + work / "s.zond", 0), 0u) << pack.out;

    const ZondResult list = ZondRunner()({"list", work / "s.zond", "--names", work / "names.list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.err, "");
    // The tab after the name makes sure the name ends there, so a longer name that starts the same
    // does not pass.
    for (const char* name : {"readme.txt", "music/theme.ogg", "music/empty.dat", "deep/a/b/c.bin",
                             "__Unknown/00C0FFEE"}) {
      EXPECT_NE(list.out.find(std::string(name) + "\t"), std::string::npos) << name;
    }

    // With no -o the files land beside the archive in a folder named after it, s for s.zond, which
    // is where the reads below look.
    const ZondResult unpack = ZondRunner()({"unpack", work / "s.zond", "--names", work / "names.list", "-q"});
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    EXPECT_EQ(zond::testing::ReadFileBytes(work / "s/readme.txt"), zond::testing::ReadFileBytes(tree / "readme.txt"));
    EXPECT_EQ(zond::testing::ReadFileBytes(work / "s/music/theme.ogg"),
              zond::testing::ReadFileBytes(tree / "music/theme.ogg"));
    EXPECT_EQ(zond::testing::ReadFileBytes(work / "s/__Unknown/00C0FFEE"), "nameless");
    EXPECT_EQ(zond::testing::ReadFileBytes(work / "s/music/empty.dat"), "");
    EXPECT_EQ(ZondRunner()({"verify", work / "s.zond", "--names", work / "names.list"}).status, 0);
  }
}

// unpack --guess-ext names unknown entries __Unknown/HEX8.dds; packed again they keep their
// hashes, so the archive still matches what the game looks up, and no name base lists them.
TEST(PackCommand, GuessedExtensionsKeepTheUnknownHashes) {
  TestFolder work;
  zond::testing::ArchiveBuilder builder;
  // Four letters and 124 zero bytes make 128, the length of a DDS magic and header. This entry
  // must come out as .dds and the next as .txt, though neither hash is in the name base.
  builder.AddStored(0x1234ABCD, std::string("DDS ") + std::string(124, '\0'));
  builder.AddStored(0x0BADF00D, "plain text\n");
  builder.AddStored(HashName("known.txt"), "known");
  builder.WriteFile(work / "game.zond");
  zond::testing::WriteFileBytes(work / "names.list", "known.txt\n");
  ASSERT_EQ(ZondRunner()({"unpack", work / "game.zond", "--names", work / "names.list", "--guess-ext",
                          "-o", work / "out", "-q"}).status, 0);
  ASSERT_TRUE(zond::testing::PathExists(work / "out/__Unknown/1234ABCD.dds"));
  ASSERT_TRUE(zond::testing::PathExists(work / "out/__Unknown/0BADF00D.txt"));
  // Pack gets no name base here. For a file under __Unknown it has to take the hash from the eight
  // hex digits and ignore the extension; hashing the path itself would give other values and the
  // lists below would differ.
  const ZondResult packed =
      ZondRunner()({"pack", work / "out", "-o", work / "again.zond", "--names-out", work / "again.list", "-q"});
  ASSERT_EQ(packed.status, 0) << packed.err;
  // Both archives are listed with the same name base, so known.txt is resolved alike in each and
  // any difference comes from the entries.
  const auto hashes = [&](const std::string& archive) {
    return ZondRunner()({"list", archive, "--hashes", "--names", work / "names.list"}).out;
  };
  EXPECT_EQ(hashes(work / "again.zond"), hashes(work / "game.zond"));
  EXPECT_EQ(zond::testing::ReadFileBytes(work / "again.list"), "known.txt\n");
}

TEST(PackCommand, NamesOutHoldsEveryNamedEntryInTableOrder) {
  TestFolder tree, work;
  PutSampleTree(tree);
  ASSERT_EQ(ZondRunner()({"pack", tree.path(), "-o", work / "s.zond", "--names-out", work / "n.list"}).status, 0);
  const std::string names = zond::testing::ReadFileBytes(work / "n.list");
  EXPECT_EQ(names.find("__Unknown"), std::string::npos);
  // Starting from 0 and asking for strictly greater values proves both the ascending hash order of
  // the table and that no name is written twice.
  uint32_t previous = 0;
  size_t lines = 0;
  for (size_t start = 0; start < names.size(); ++lines) {
    // Each name, the last included, must end in a line break: the loop steps to the character
    // after it and stops when that is the end of the text.
    const size_t end = names.find('\n', start);
    const uint32_t hash = HashName(names.substr(start, end - start));
    EXPECT_GT(hash, previous);
    previous = hash;
    start = end + 1;
  }
  // Four of the five sample files: the one under __Unknown has only a hash, which a name base
  // cannot use.
  EXPECT_EQ(lines, 4u);
}

TEST(PackCommand, Refusals) {
  TestFolder tree, work;
  tree.Write("a.txt", "a");
  // A file named by the very hash of another: two entries with one hash.
  tree.Write("__Unknown/" + Hex8(HashName("a.txt")), "b");
  const ZondResult same = ZondRunner()({"pack", tree.path(), "-o", work / "x.zond"});
  EXPECT_EQ(same.status, 1);
  const std::string unknown = "__Unknown/" + Hex8(HashName("a.txt"));
  // The pair is given in name order, and '_' sorts before 'a', so the __Unknown name comes first
  // although a.txt was created first.
  EXPECT_EQ(same.err, "zond: Two files have the same hash " + Hex8(HashName("a.txt")) + ": \"" +
                          unknown + "\" and \"a.txt\"\n");
  EXPECT_FALSE(zond::testing::PathExists(work / "x.zond"));

  const ZondResult missing = ZondRunner()({"pack", tree / "nothing", "-o", work / "x.zond"});
  EXPECT_EQ(missing.status, 1);
  // Only the start is compared because the system's own reason follows it. The message names the
  // absolute path, whatever form the command line used.
  EXPECT_EQ(missing.err.rfind("zond: Cannot open file \"" + platform::AbsolutePath(tree / "nothing") + "\". ", 0), 0u)
      << missing.err;

  TestFolder empty;
  const ZondResult empty_big = ZondRunner()({"pack", empty.path(), "-o", work / "e.zond", "--big-endian"});
  EXPECT_EQ(empty_big.status, 1);
  EXPECT_EQ(empty_big.err.rfind("zond: A big-endian archive cannot hold 0 files", 0), 0u);
}

TEST(PackCommand, DryRunPrintsTheTableAndWritesNothing) {
  TestFolder tree, work;
  tree.Write("b.txt", "bb");
  tree.Write("dir/a.txt", "a");
  std::string lines;
  // The map is keyed by hash, so walking it gives the rows in table order without fixing which of
  // the two names hashes lower. In the loop, name is therefore the hash, and size is the pair of
  // file name and size.
  for (const auto& [name, size] : std::map<uint32_t, std::pair<std::string, int>>{
           {HashName("b.txt"), {"b.txt", 2}}, {HashName("dir/a.txt"), {"dir/a.txt", 1}}}) {
    lines += Hex8(name) + "\t" + std::to_string(size.second) + "\t" + size.first + "\n";
  }
  const std::string archive = work / "x.zond";
  // Each case puts something else at the archive's path and expects the last word to follow it:
  // new for nothing, replace for a file, and a failure with no table at all for a read-only file.
  // The second case also passes --names-out, to show that a dry run does not write that file
  // either.
  const struct {
    const char* before;  // what is at the archive's path: nothing, a file, a read-only file
    std::vector<std::string> more;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"", {}, 0, lines + "Would pack 2 entries (3 bytes before compression) into " + archive + ": new\n", ""},
      {"old", {"--names-out", work / "n.list"}, 0,
       lines + "Would pack 2 entries (3 bytes before compression) into " + archive + ": replace\n", ""},
      {"locked", {}, 1, "",
       "zond: Cannot create file \"" + platform::AbsolutePath(archive) + "\". " +
           platform::SystemErrorText(platform::PathSeparator() == '\\' ? 5 : EACCES) + "\n"},
  };
  for (const auto& c : cases) {
    // Undoes the case before: a read-only file is made writable first, since Windows does not
    // delete one otherwise. On the first pass there is no file yet, so errors are ignored.
    std::error_code ignored;
    std::filesystem::permissions(archive, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove(archive, ignored);
    if (*c.before) zond::testing::WriteFileBytes(archive, c.before);
    if (std::string(c.before) == "locked")
      std::filesystem::permissions(archive, std::filesystem::perms::owner_read);
    std::vector<std::string> args = {"pack", tree.path(), "-o", archive, "--dry-run"};
    args.insert(args.end(), c.more.begin(), c.more.end());
    const ZondResult r = ZondRunner()(args);
    EXPECT_EQ(r.status, c.status) << c.before << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.before;
    EXPECT_EQ(r.err, c.err) << c.before;
    // The folder must hold just what the case put there. A stray n.list or a temporary file left
    // by the run would show up here.
    EXPECT_EQ(work.ListFiles(), *c.before ? "x.zond\n" : "") << c.before;
  }
  // The checks of a real pack, before anything is compressed.
  tree.Write("__Unknown/" + Hex8(HashName("b.txt")), "same hash");
  // The read-only archive of the last case is still in place, so standard error may hold more than
  // the hash message; hence a search and not a comparison.
  const ZondResult same = ZondRunner()({"pack", tree.path(), "-o", archive, "--dry-run"});
  EXPECT_EQ(same.status, 1);
  EXPECT_NE(same.err.find("Two files have the same hash"), std::string::npos) << same.err;
}

// The dry run checks the archive's place as the pack does: a missing folder, or a file where
// its folder would be, fails both alike, and neither writes anything.
TEST(PackCommand, DryRunChecksTheArchivesFolderAsThePackDoes) {
  TestFolder tree, work;
  tree.Write("a.txt", "a");
  work.Write("file", "not a folder");
  const bool windows = platform::PathSeparator() == '\\';
  // POSIX tells a missing folder (ENOENT) from a file in the folder's place (ENOTDIR); on Windows
  // both cases expect the same code.
  const struct {
    std::string archive;
    int reason;
  } cases[] = {
      {work / "missing/x.zond", windows ? 3 : ENOENT},
      {work / "file/x.zond", windows ? 3 : ENOTDIR},
  };
  for (const auto& c : cases) {
    const std::string expected =
        "zond: Cannot create file \"" + platform::AbsolutePath(c.archive) + "\". " + platform::SystemErrorText(c.reason) + "\n";
    // One expected text serves both runs, so a dry run that passed where the pack fails, or gave
    // another reason, would be caught.
    for (const bool dry : {true, false}) {
      std::vector<std::string> args = {"pack", tree.path(), "-o", c.archive, "-q"};
      if (dry) args.push_back("--dry-run");
      const ZondResult r = ZondRunner()(args);
      EXPECT_EQ(r.status, 1) << c.archive << (dry ? " dry" : "");
      EXPECT_EQ(r.err, expected) << (dry ? " dry" : "");
      EXPECT_EQ(r.out, "");
    }
  }
  // Checked after all four runs: the file that blocks the second path is still there, and the
  // missing folder was not created.
  EXPECT_EQ(work.ListFiles(), "file\n");
}

// -v lists each file as it is packed (in the order they are done), then the summary; -n is
// --dry-run.
TEST(PackCommand, VerboseListsEachFilePackedAndDryRunHasAShortForm) {
  TestFolder tree, work;
  PutSampleTree(tree);
  const ZondResult r = ZondRunner()({"pack", tree.path(), "-o", work / "s.zond", "-v"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The order in which files are done is not fixed, so they are compared as a multiset, which also
  // catches a file listed twice.
  std::multiset<std::string> listed;
  std::string line, last;
  std::istringstream lines(r.out);
  while (std::getline(lines, line)) {
    // last trails the reading by one line: a line is stored only once another follows it. After
    // the loop the five names are in listed and the summary is left in last.
    if (!last.empty()) listed.insert(last);
    last = line;
  }
  const std::multiset<std::string> expected = {"readme.txt", "music/theme.ogg", "music/empty.dat",
                                               "deep/a/b/c.bin", "__Unknown/00C0FFEE"};
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(last.rfind("Packed 5 entries", 0), 0u) << last;
  const std::vector<std::string> dry = {"pack", tree.path(), "-o", work / "d.zond"};
  // Copies the common arguments for each run, so the two forms of the flag are tried on the same
  // tree and archive path and their outputs can be compared whole.
  auto with = [&dry](const char* flag) {
    std::vector<std::string> args = dry;
    args.push_back(flag);
    return ZondRunner()(args).out;
  };
  EXPECT_EQ(with("-n"), with("--dry-run"));
  EXPECT_NE(with("-n").find("Would pack 5 entries"), std::string::npos);
}

TEST(PackCommand, ProgressBarOnlyOnATerminalAndWithoutQuiet) {
  TestFolder tree;
  PutSampleTree(tree);
  // The bar needs both a terminal and no -q; each of the two failing cases takes away one of these
  // conditions.
  const struct {
    bool terminal;
    bool quiet;
    bool bar;
  } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
  for (const auto& c : cases) {
    TestFolder work;
    ZondRunner zond;
    zond.err_is_terminal = c.terminal;
    std::vector<std::string> args = {"pack", tree.path(), "-o", work / "s.zond"};
    if (c.quiet) args.push_back("-q");
    const ZondResult r = zond(args);
    EXPECT_EQ(r.status, 0) << r.err;
    if (c.bar) {
      // The 27009 bytes of the sample tree are 26.4 KiB (27009 / 1024 = 26.38). The match stops
      // before the rate, which depends on how long the run took.
      EXPECT_NE(r.err.find("\r[########################] 100%  5/5 files  26.4 KiB / 26.4 KiB"),
                std::string::npos) << r.err;
      EXPECT_TRUE(r.err.ends_with("\n")) << "the bar's line ends before the summary";
    } else {
      EXPECT_EQ(r.err, "");
    }
  }
}

#if !defined(_WIN32)
// Names that unpack would refuse or not give back exactly (real ones from /usr/lib/systemd and
// /usr/share/man among them): refused before anything is written, each listed; with
// --skip-unsafe left out, each listed, and the rest packed and given back.
TEST(PackCommand, NamesUnpackCouldNotGiveBackAreRefusedOrLeftOut) {
  // Ten files, of which only ok.txt and deep/ok2.txt can be packed. The other eight each break one
  // rule, in the last part of the name or, as with "dir /f.txt", in a folder.
  TestFolder tree;
  tree.Write("ok.txt", "fine");
  tree.Write("man3/Dpkg::Changelog.3perl.gz", "colon");
  tree.Write("system/system-systemd\\x2dcryptsetup.slice", "backslash");
  tree.Write("two\nlines.txt", "line break");
  tree.Write("deep/CON.txt", "device");
  tree.Write("deep/ok2.txt", "fine too");
  // What the Windows programs cannot write ("Invalid name") or write under another name.
  tree.Write("what?.txt", "wildcard");
  tree.Write("tab\tx", "control byte");
  tree.Write("dot.", "trailing dot");
  tree.Write("dir /f.txt", "folder with a trailing blank");
  // Sorted by name and not in the order of creation above. Names are quoted with escapes, so a
  // backslash appears doubled and a line break as \n, which keeps each report on one line.
  const std::string listed =
      "\"deep/CON.txt\": unpack would refuse it (Unsafe file name \"deep/CON.txt\")\n"
      "\"dir /f.txt\": a part of it ends in a dot or a blank, which the Windows programs drop\n"
      "\"dot.\": a part of it ends in a dot or a blank, which the Windows programs drop\n"
      "\"man3/Dpkg::Changelog.3perl.gz\": unpack would refuse it (Unsafe file name "
      "\"man3/Dpkg::Changelog.3perl.gz\")\n"
      "\"system/system-systemd\\\\x2dcryptsetup.slice\": it holds '\\', which unpack reads as "
      "a folder separator\n"
      "\"tab\\x09x\": it holds a control byte, \"\\x09\", which no Windows file name holds\n"
      "\"two\\nlines.txt\": it holds a line break, which splits it in a name base\n"
      "\"what?.txt\": it holds '?', which no Windows file name holds\n";
  // Puts the prefix before every line, so that one list serves both runs: "zond: " when refused,
  // "zond: left out " when skipped. The text must end in a line break, or the step past it would
  // not reach the end.
  const auto each_line = [](const std::string& lines, const std::string& prefix) {
    std::string out;
    for (size_t start = 0; start < lines.size();) {
      const size_t end = lines.find('\n', start);
      out += prefix + lines.substr(start, end + 1 - start);
      start = end + 1;
    }
    return out;
  };

  TestFolder work;
  const ZondResult refused =
      ZondRunner()({"pack", tree.path(), "-o", work / "x.zond", "--names-out", work / "n.list"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, each_line(listed, "zond: ") +
                             "zond: 8 files cannot be packed so that unpack gives them back "
                             "exactly; nothing was written (--skip-unsafe packs the others)\n");
  EXPECT_EQ(refused.out, "");
  // Neither the archive nor the name list may exist, as both paths were given to the refused run.
  EXPECT_EQ(work.ListFiles(), "") << "nothing written";

  const ZondResult skipped = ZondRunner()({"pack", tree.path(), "-o", work / "x.zond", "--names-out",
                                           work / "n.list", "--skip-unsafe"});
  ASSERT_EQ(skipped.status, 0) << skipped.err;
  // Compared whole: the same eight lines and no closing line about nothing being written, since
  // the others are packed.
  EXPECT_EQ(skipped.err, each_line(listed, "zond: left out "));
  EXPECT_TRUE(skipped.out.ends_with("; 8 files left out\n")) << skipped.out;
  const ZondResult unpack = ZondRunner()(
      {"unpack", work / "x.zond", "--names", work / "n.list", "-o", work / "out", "-q"});
  ASSERT_EQ(unpack.status, 0) << unpack.err;
  EXPECT_EQ(zond::testing::ReadFileBytes(work / "out/ok.txt"), "fine");
  EXPECT_EQ(zond::testing::ReadFileBytes(work / "out/deep/ok2.txt"), "fine too");
  EXPECT_EQ(unpack.out.rfind("Unpacked 2 entries", 0), 0u) << unpack.out;
}

// A tree that unpack writes packs again, however deep: here deeper than the longest path the
// system takes at once, written by unpack itself through its open folders.
TEST(PackCommand, ATreeDeeperThanTheLongestPathPacksAgain) {
  TestFolder work;
  // Each round adds 201 characters, so 22 rounds give 4422 and the file name makes 4432, beyond
  // the 4096 that Linux takes in one path. Each folder name stays at 200, under the usual limit of
  // 255 for a single name.
  std::string deep;
  while (deep.size() < 4300) deep += std::string(200, 'd') + "/";
  deep += "bottom.txt";
  zond::testing::ArchiveBuilder builder;
  builder.AddStored(HashName(deep), "deep");
  builder.AddStored(HashName("shallow.txt"), "near");
  builder.WriteFile(work / "deep.zond");
  zond::testing::WriteFileBytes(work / "names.list", deep + "\nshallow.txt\n");
  const ZondResult unpacked = ZondRunner()(
      {"unpack", work / "deep.zond", "--names", work / "names.list", "-o", work / "out", "-q"});
  // Messages are cut to 300 characters because one that quotes the path would fill the log with
  // more than 4400.
  ASSERT_EQ(unpacked.status, 0) << unpacked.err.substr(0, 300);
  const ZondResult packed = ZondRunner()({"pack", work / "out", "-o", work / "again.zond", "-q"});
  ASSERT_EQ(packed.status, 0) << packed.err.substr(0, 300);
  EXPECT_EQ(packed.out.rfind("Packed 2 entries", 0), 0u) << packed.out;
  const ZondResult listed = ZondRunner()({"list", work / "again.zond", "--names", work / "names.list"});
  EXPECT_NE(listed.out.find(deep + "\t"), std::string::npos);
  // -O sends the entry to standard output, so the content is checked without opening the long path
  // here. The -- ends the options, and the name after it picks the entry.
  const ZondResult again =
      ZondRunner()({"unpack", work / "again.zond", "--names", work / "names.list", "-O", "--", deep});
  EXPECT_EQ(again.out, "deep") << again.err.substr(0, 300);
}

// Every problem that stops a pack is listed in one run, not one a run: here every pair of
// names with one hash, and (where the permissions hold, which they do not for root) every
// folder that cannot be read.
TEST(PackCommand, EveryProblemIsListedInOneRun) {
  TestFolder tree, work;
  tree.Write("a.txt", "a");
  tree.Write("b.txt", "b");
  // Each of these takes the hash of a.txt or b.txt as its name, the second with an extension, so
  // the tree holds two separate clashes.
  tree.Write("__Unknown/" + Hex8(HashName("a.txt")), "same as a");
  tree.Write("__Unknown/" + Hex8(HashName("b.txt")) + ".dds", "same as b");
  tree.Write("locked/x.txt", "x");
  tree.Write("locked2/y.txt", "y");
  chmod((tree / "locked").c_str(), 0);
  chmod((tree / "locked2").c_str(), 0);
  // Has to be asked while the folders are still closed. Root can read them in spite of mode 0, and
  // then no error about them is to be expected.
  const bool permissions_hold = access((tree / "locked").c_str(), R_OK) != 0;
  const ZondResult r = ZondRunner()({"pack", tree.path(), "-o", work / "x.zond"});
  // Opened again before any check, so that the tree can be read and removed however the test ends.
  chmod((tree / "locked").c_str(), 0755);
  chmod((tree / "locked2").c_str(), 0755);
  EXPECT_EQ(r.status, 1);
  const auto pair = [](const std::string& name, const std::string& extension) {
    const std::string hash = Hex8(HashName(name));
    const std::string unknown = "__Unknown/" + hash + extension;
    // In table order: the two names of a hash by name order within it.
    return "Two files have the same hash " + hash + ": \"" + std::min(unknown, name) + "\" and \"" +
           std::max(unknown, name) + "\"";
  };
  // Searched one by one, because the number of other lines depends on whether the permissions
  // hold.
  for (const std::string& line : {pair("a.txt", ""), pair("b.txt", ".dds")})
    EXPECT_NE(r.err.find("zond: " + line + "\n"), std::string::npos) << line << "\n" << r.err;
  if (permissions_hold) {
    for (const char* folder : {"locked", "locked2"})
      EXPECT_NE(r.err.find("zond: Cannot open file \"" + platform::AbsolutePath(tree / folder) + "\". " +
                           platform::SystemErrorText(EACCES) + "\n"),
                std::string::npos) << r.err;
  }
  EXPECT_EQ(work.ListFiles(), "");
}

// Symbolic links, FIFOs, sockets and devices are not packed; one warning line counts them.
TEST(PackCommand, WhatIsNoRegularFileIsCountedInAWarning) {
  TestFolder tree, work;
  tree.Write("a.txt", "a");
  tree.Write("sub/b.txt", "b");
  // Two links with a target and one without: all three must be counted as links and none followed,
  // or a.txt and sub/b.txt would be packed a second time.
  ASSERT_EQ(symlink("a.txt", (tree / "link-to-file").c_str()), 0);
  ASSERT_EQ(symlink("sub", (tree / "link-to-folder").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (tree / "sub/dangling").c_str()), 0);
  ASSERT_EQ(mkfifo((tree / "sub/fifo").c_str(), 0600), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  const std::string socket_path = tree / "socket";
  // sun_path is a short fixed array, so the length is checked before the copy; strictly less
  // leaves room for the closing zero.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  // bind is what creates the socket file in the tree. Closing the descriptor later does not remove
  // it.
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Making a device node usually needs root, so a failure is accepted and the expected warning
  // names a device only if one was made.
  const bool device = mknod((tree / "null-device").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;

  const ZondResult r = ZondRunner()({"pack", tree.path(), "-o", work / "x.zond"});
  close(sock);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("Packed 2 entries", 0), 0u) << r.out;
  // The kinds follow the fixed order of SkippedText, and a kind with a count of zero is not
  // mentioned.
  EXPECT_EQ(r.err, std::string("zond: warning: left out what is not a regular file: 3 symbolic "
                               "links, 1 FIFO, 1 socket") +
                       (device ? ", 1 device" : "") + "\n");
}
#endif

}  // namespace
}  // namespace zond::cli
