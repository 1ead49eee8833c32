// zond names check | merge | harvest, and the coverage and --guess-ext options of list and
// unpack, end to end on archives built in the test.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>

#include "archive/testing/archive_builder.h"
#include "archive/testing/zlib_fixtures.h"
#include "cli/testing/zond_runner.h"
#include "namebase/hash_name.h"
#include "namebase/name_base.h"
#include "platform/testing/test_folder.h"

namespace zond::cli {
namespace {

using namespace std::string_literals;
using testing::ZondResult;
using testing::ZondRunner;
using zond::testing::ArchiveBuilder;
using zond::testing::ReadFileBytes;
using zond::testing::TestFolder;
using zond::testing::WriteFileBytes;

// Four entries: two the list names, a DDS and a text that nothing names, one of them compressed.
struct Names {
  // Fills a folder with the files the tests share. Every test makes its own Names, so what one
  // test writes cannot reach another.
  Names() {
    ArchiveBuilder a;
    // a.txt quotes the path tex/wall.dds, so a harvest can read that name out of the archive
    // itself; no entry mentions notes.md. The contents are 19, 4, 8 and 8 bytes, which gives the
    // 39 unpacked bytes the coverage tests expect.
    a.AddStored(HashName("a.txt"), "see \"tex/wall.dds\"\n")
        .AddStored(HashName("b.txt"), "bee\n")
        .AddStored(HashName("tex/wall.dds"), "DDS \x7C\0\0\0"s)
        .AddCompressed(HashName("notes.md"), zond::testing::ZlibCompress("# notes\n"), 8);
    WriteFileBytes(folder / "a.zond", a.Bytes());
    // b.txt is in both archives, for the counts across archives. 0x00C0FFEE is given as a bare
    // hash, so no list here names it.
    WriteFileBytes(folder / "b.zond", ArchiveBuilder().AddStored(HashName("b.txt"), "bee\n")
                                          .AddStored(0x00C0FFEE, "x").Bytes());
    WriteFileBytes(folder / "half.list", "a.txt\r\nb.txt\r\n");
  }
  ZondResult Run(std::vector<std::string> args, const std::string& in = {}) const {
    for (std::string& a : args) {
      if (a.rfind("@", 0) == 0) a = folder / a.substr(1);
    }
    ZondRunner runner;
    runner.stdin_text = in;
    // No test creates this file, so a command run without --names finds no default name base and
    // its figures do not depend on the machine.
    runner.default_names_path = folder / "missing.list";
    return runner(args);
  }
  TestFolder folder;
};

// x.list holds a.txt, an empty line, b.txt, a.txt, b.txt and none.txt. Two lines name an entry,
// the two repeats and none.txt name nothing, and the empty line is counted apart: 2 + 3 + 1 = 6.
TEST(NamesCheck, FiguresOfAListAgainstArchives) {
  const Names n;
  // The mark before the first line is skipped, as the name base skips it.
  WriteFileBytes(n.folder / "x.list", "\xEF\xBB\xBF" "a.txt\r\n\r\nb.txt\r\na.txt\r\nb.txt\r\nnone.txt\r\n");
  const ZondResult r = n.Run({"names", "check", "@x.list", "@a.zond", "@b.zond"});
  ASSERT_EQ(r.status, 0) << r.err;
  // a.txt is in a.zond alone and b.txt is in both, hence one line under "1 archive" and one under
  // "2 archives".
  EXPECT_EQ(r.out, n.folder / "x.list" + ": 6 lines, 1 empty, 2 duplicate, 0 colliding with another line's hash\n" +
                       n.folder / "x.list" + ": starts with a byte-order mark (skipped)\n"
                       "lines that name an entry: 2 (in 1 archive: 1, in 2 archives: 1)\n"
                       "lines that name nothing: 3\n" +
                       n.folder / "a.zond" + ": 4 entries, 2 that no line names\n" +
                       n.folder / "b.zond" + ": 2 entries, 1 that no line names\n");
  EXPECT_EQ(n.Run({"names", "check", "@x.list", "@a.zond", "--hits"}).out, "a.txt\nb.txt\n");
  // The a.txt and b.txt printed here are the second occurrences in the list; the first ones are
  // what --hits printed above.
  EXPECT_EQ(n.Run({"names", "check", "@x.list", "@a.zond", "--unused"}).out, "a.txt\nb.txt\nnone.txt\n")
      << "the repeat names nothing";
  EXPECT_EQ(n.Run({"names", "check", "-", "@b.zond", "--hits"}, "b.txt\nc.txt\n").out, "b.txt\n")
      << "a list from standard input";
  // Archives are counted as given, not by file: b.txt is in b.zond, which is named twice, so it
  // counts as in 2 archives. a.txt is not in it, which leaves 1 line.
  const ZondResult twice = n.Run({"names", "check", "@x.list", "@b.zond", "@b.zond"});
  EXPECT_EQ(twice.status, 0) << "an archive named twice (opened without sharing, one at a time): " << twice.err;
  EXPECT_NE(twice.out.find("lines that name an entry: 1 (in 2 archives: 1)\n"), std::string::npos) << twice.out;
}

TEST(NamesCheck, Failures) {
  const Names n;
  const ZondResult missing = n.Run({"names", "check", "@none.list", "@a.zond"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err.rfind("zond: Cannot open file \"", 0), 0u) << missing.err;
  WriteFileBytes(n.folder / "bad.zond", ArchiveBuilder().SetWords(1, 2).Bytes());
  EXPECT_EQ(n.Run({"names", "check", "@half.list", "@bad.zond"}).err,
            "zond: " + n.folder / "bad.zond" + ": Invalid ZOND archive!\n");
}

TEST(NamesMerge, OneListInFirstSeenOrder) {
  const Names n;
  // The literal is in two parts because a hex escape takes all the hex digits that follow it:
  // joined, the b of b.txt would be read as part of the last escape.
  WriteFileBytes(n.folder / "1.list", "\xEF\xBB\xBF" "b.txt\r\na.txt\r\n\r\nb.txt\r\n");
  WriteFileBytes(n.folder / "2.list", "zz.txt\na.txt\ntex/wall.dds");
  // The output has LF line ends unless --crlf is given, whatever the inputs use. --only-hits keeps
  // a name found in at least one of the archives listed: b.zond has b.txt alone, the two together
  // have three of the four names, and zz.txt is in neither.
  const struct {
    std::vector<std::string> extra;
    std::string out;
    std::string summary;
  } cases[] = {
      {{}, "b.txt\na.txt\nzz.txt\ntex/wall.dds\n", "4 lines"},
      {{"--crlf"}, "b.txt\r\na.txt\r\nzz.txt\r\ntex/wall.dds\r\n", "4 lines"},
      {{"--only-hits", "@b.zond"}, "b.txt\n", "1 line"},
      {{"--only-hits", "@a.zond", "@b.zond"}, "b.txt\na.txt\ntex/wall.dds\n", "3 lines"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"names", "merge", "@1.list", "@2.list", "-o", "@out.list"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ZondResult r = n.Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(n.folder / "out.list"), c.out);
    EXPECT_EQ(r.out, "Merged 2 lists into " + n.folder / "out.list" + ": " + c.summary + "\n");
  }
  // The output may be one of the inputs: every list is read before it is replaced.
  ASSERT_EQ(n.Run({"names", "merge", "@1.list", "@1.list", "-o", "@1.list"}).status, 0);
  EXPECT_EQ(ReadFileBytes(n.folder / "1.list"), "b.txt\na.txt\n");
  const ZondResult failed = n.Run({"names", "merge", "@2.list", "-o", "@no/such/out.list"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err.rfind("zond: Cannot create file \"", 0), 0u) << failed.err;
}

// half.list names a.txt and b.txt, which leaves two unknown hashes. The text of a.txt contains
// tex/wall.dds as it stands, so that one is found verbatim; nothing yields notes.md, so 1 of 2 is
// named.
TEST(NamesHarvest, WritesTheNamesFoundAndTheFigures) {
  const Names n;
  const ZondResult r = n.Run({"names", "harvest", "@a.zond", "--names", "@half.list", "-o", "@found.list"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFileBytes(n.folder / "found.list"), "tex/wall.dds\n");
  EXPECT_EQ(r.out.rfind("harvest: ", 0), 0u);
  EXPECT_NE(r.out.find(" candidates tried against 2 unknown hashes in "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nharvest: 1 of 2 unknown entries named (1 verbatim)\n"), std::string::npos) << r.out;
  const std::string last = r.out.substr(r.out.rfind("harvest: ", r.out.size() - 2));
  EXPECT_EQ(last, "harvest: about 0.00 of the names found are expected to be wrong\n") << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(n.Run({"names", "harvest", "@none.zond", "-o", "@found.list"}).status, 1);

  const ZondResult json = n.Run({"names", "harvest", "@a.zond", "--names", "@half.list", "-o", "@found.list", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json j = nlohmann::json::parse(json.out);
  EXPECT_EQ(j["named_entries"], 1);
  EXPECT_EQ(j["unknown_hashes"], 2);
  // The JSON has a row for every method in a fixed order, even one that named nothing, so the
  // index is stable.
  EXPECT_EQ(j["methods"][0]["method"], "verbatim");
  EXPECT_EQ(j["methods"][0]["named"], 1);
}

// On a terminal a progress line is drawn on standard error (at once, then every 200 ms) and
// blanked at the end; -q and a standard error that is no terminal get none.
TEST(NamesHarvest, DrawsAProgressLineOnATerminal) {
  const Names n;
  for (bool quiet : {false, true}) {
    // The runner is used directly because Names::Run does not set err_is_terminal; the @ shorthand
    // is therefore not available here.
    ZondRunner runner;
    runner.err_is_terminal = true;
    runner.default_names_path = n.folder / "missing.list";
    std::vector<std::string> args = {"names", "harvest", n.folder / "a.zond", "--names", n.folder / "half.list",
                                     "-o", n.folder / "found.list"};
    if (quiet) args.push_back("-q");
    const ZondResult r = runner(args);
    ASSERT_EQ(r.status, 0) << r.err;
    if (quiet) {
      EXPECT_EQ(r.err, "");
    } else {
      // The first drawing comes before the number of bytes to read is known, so it says "reading"
      // without a percentage. The leading carriage return puts a drawing over the one before it.
      EXPECT_EQ(r.err.rfind("\rharvest: round 1, reading, 0 named", 0), 0u) << r.err;
      EXPECT_EQ(r.err.back(), '\r') << "the line is blanked at the end";
    }
  }
}

// The names found are new names only (for names merge): an output that is one of the inputs
// would lose what it held, so it is refused before anything is read or written.
TEST(NamesHarvest, RefusesAnOutputThatIsOneOfItsInputs) {
  const Names n;
  // A second path to the same file: comparing the path texts would miss it.
  std::filesystem::create_hard_link(n.folder / "half.list", n.folder / "linked.list");
  const std::vector<std::vector<std::string>> cases = {
      {"names", "harvest", "@a.zond", "--names", "@half.list", "-o", "@half.list"},
      {"names", "harvest", "@a.zond", "--names", "@half.list", "-o", "@linked.list"},
      {"names", "harvest", "@a.zond", "--names", "@half.list", "-o", "@a.zond"},
      {"names", "harvest", "@a.zond", "--from", "@half.list", "-o", "@found.list", "--doubtful", "@half.list"},
      {"names", "guess", "@a.zond", "--pattern", "{a-z:1}.txt", "--names", "@half.list", "-o", "@half.list"},
  };
  for (const std::vector<std::string>& args : cases) {
    const ZondResult r = n.Run(args);
    EXPECT_EQ(r.status, 1) << args[6];
    EXPECT_NE(r.err.find(": it would be replaced; write to another file"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFileBytes(n.folder / "half.list"), "a.txt\r\nb.txt\r\n");
  }
  EXPECT_EQ(ReadFileBytes(n.folder / "a.zond").substr(0, 4), std::string(4, '\0'));
}

// Like list and unpack, the names commands say where a cut record table ends.
TEST(NamesCommands, SayWhereACutRecordTableEnds) {
  const Names n;
  ArchiveBuilder builder;
  // One record is written but the count says two, so the table ends where the second record should
  // start. The message counts records from 1.
  builder.AddRecord({0x11, 0, 0, 0}).SetCount(2);
  WriteFileBytes(n.folder / "short.zond", builder.Bytes());
  const std::string expected =
      "zond: " + n.folder / "short.zond" + ": Stream read error (the file of 36 bytes ends inside record 2 of 2)\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"names", "check", "@half.list", "@short.zond"},
        std::vector<std::string>{"names", "harvest", "@short.zond", "-o", "@found.list"},
        std::vector<std::string>{"names", "merge", "@half.list", "--only-hits", "@short.zond", "-o", "@found.list"},
        std::vector<std::string>{"names", "guess", "@short.zond", "--pattern", "{a-z:1}", "-o", "@found.list"}}) {
    const ZondResult r = n.Run(args);
    EXPECT_EQ(r.status, 1) << args[1];
    EXPECT_EQ(r.err, expected) << args[1];
  }
}

TEST(NamesHarvest, ReadsOtherFilesForStringsAndKeepsTheDoubtful) {
  const Names n;
  // The s suffix makes a std::string of the full length, NUL bytes included. As a plain literal
  // the content would end after MZ and notes.md would be lost.
  WriteFileBytes(n.folder / "game.exe", "MZ\0\0notes.md\0"s);
  const ZondResult r = n.Run({"names", "harvest", "@a.zond", "--names", "@half.list", "--from", "@game.exe",
                              "-o", "@found.list", "--doubtful", "@doubtful.list"});
  ASSERT_EQ(r.status, 0) << r.err;
  const NameBase found(NameBaseLines(ReadFileBytes(n.folder / "found.list")));
  EXPECT_EQ(found.LineCount(), 2u);
  EXPECT_TRUE(found.Find(HashName("notes.md")));
  EXPECT_TRUE(found.Find(HashName("tex/wall.dds")));
  // With --doubtful the file is written even when no name is doubtful.
  EXPECT_EQ(ReadFileBytes(n.folder / "doubtful.list"), "");
}

// The first pattern has few candidates and its hit is taken; the second has millions and its hit
// goes to the doubtful file. Both names are right, so the odds alone make the difference.
TEST(NamesGuess, SaysWhatEachPatternCostsThenFindsItsNames) {
  const Names n;
  WriteFileBytes(n.folder / "words.list", "wall\nfloor\n");
  const ZondResult r = n.Run({"names", "guess", "@a.zond", "--names", "@half.list", "--pattern", "tex/{word}.dds",
                              "--pattern", "{a-z:5}.md", "--words", "@words.list", "-o", "@found.list",
                              "--doubtful", "@doubtful.list"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFileBytes(n.folder / "found.list"), "tex/wall.dds\n");
  // {word}: wall and floor given, a, b and txt from the known names a.txt and b.txt.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1),
            "guess: tex/{word}.dds: 5 candidates against 2 unknown hashes: about 0.00 chance hits "
            "expected (0.00 per unknown hash)\n");
  // 26 letters in 5 places are 26^5 = 11,881,376 strings. Against 2 of the 2^32 possible hashes
  // that is 11,881,376 * 2 / 2^32 = 0.0055 chance hits, shown as 0.01.
  EXPECT_NE(r.out.find("guess: {a-z:5}.md: 11,881,376 candidates against 2 unknown hashes: about 0.01 chance hits"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("guess: tex/{word}.dds: 1 hit, 1 named, about 0.00 of them wrong\n"), std::string::npos) << r.out;
  // 0.0055 chance hits against one hit: too many for the name to be taken, and more than a
  // share of 0.002 of it even among the text entries that .md could be.
  EXPECT_NE(r.out.find("guess: {a-z:5}.md: 1 hit, 0 named, about 0.00 of them wrong\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("guess: 1 doubtful name written to " + n.folder / "doubtful.list" + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("guess: 1 unknown entry named, about 0.00 of the names expected to be wrong\n"),
            std::string::npos) << r.out;
  // The columns are name, hash, chance and pattern, with tabs between. The chance is the same
  // 0.0055 with more digits, as there is one hit to bear it.
  EXPECT_EQ(ReadFileBytes(n.folder / "doubtful.list"), "notes.md\t" + Hex8(HashName("notes.md")) + "\t0.005533\t{a-z:5}.md\n");

  const ZondResult bad = n.Run({"names", "guess", "@a.zond", "--pattern", "tex/{word", "-o", "@found.list"});
  EXPECT_EQ(bad.status, 1);
  // The brace that is not closed is the fifth character, counted from 1.
  EXPECT_EQ(bad.err, "zond: Pattern \"tex/{word\": '{' without '}' (write \"{{\" for the character) (at character 5)\n");
}

TEST(ListCoverage, SummaryLineAndSortedHashesOfSeveralArchives) {
  const Names n;
  const ZondResult r = n.Run({"list", "@a.zond", "--names", "@half.list", "--summary"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string last = r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1);
  // 19 + 4 + 8 bytes are stored as they are. The compressed size is computed, so the test does not
  // depend on how well zlib packs.
  const size_t packed = 31 + zond::testing::ZlibCompress("# notes\n").size();
  EXPECT_EQ(last, "4 entries, 2 named, 2 unknown (50.0% named), " + std::to_string(packed) +
                      " bytes packed, 39 bytes unpacked\n");
  std::vector<uint32_t> unknown = {HashName("tex/wall.dds"), HashName("notes.md"), 0x00C0FFEE};
  std::sort(unknown.begin(), unknown.end());
  std::string expected;
  for (uint32_t h : unknown) expected += Hex8(h) + "\n";
  const ZondResult hashes =
      n.Run({"list", "@a.zond", "@b.zond", "--names", "@half.list", "--unknown", "--hashes"});
  EXPECT_EQ(hashes.status, 0) << hashes.err;
  EXPECT_EQ(hashes.out, expected) << "de-duplicated, sorted, of both archives";
  // Several archives: each one's coverage line after its entries, named by the archive.
  const ZondResult both = n.Run({"list", "@a.zond", "@b.zond", "--names", "@half.list", "--summary"});
  EXPECT_NE(both.out.find(n.folder / "b.zond" + ": 2 entries, 1 named, 1 unknown (50.0% named), 5 bytes "
                          "packed, 5 bytes unpacked\n"), std::string::npos) << both.out;
  // Selectors choose the entries whose hashes are printed.
  EXPECT_EQ(n.Run({"list", "@a.zond", "tex/*", "--names", "@half.list", "--hashes"}).out, "");
  EXPECT_EQ(n.Run({"list", "@a.zond", "b.txt", "--names", "@half.list", "--hashes"}).out,
            Hex8(HashName("b.txt")) + "\n");
  // An archive given twice still yields one line per hash. The u suffix gives both arguments of
  // std::min and std::max one type, as they require.
  EXPECT_EQ(n.Run({"list", "@b.zond", "@b.zond", "--hashes"}).out,
            Hex8(std::min(HashName("b.txt"), 0x00C0FFEEu)) + "\n" +
                Hex8(std::max(HashName("b.txt"), 0x00C0FFEEu)) + "\n");
}

TEST(GuessExt, ListAndUnpackGiveUnknownEntriesTheirExtension) {
  const Names n;
  const std::string dds = UnknownName(HashName("tex/wall.dds"));
  const std::string md = UnknownName(HashName("notes.md"));
  const ZondResult plain = n.Run({"list", "@a.zond", "--names", "@half.list", "--unknown"});
  EXPECT_NE(plain.out.find(dds + "\t"), std::string::npos) << "off by default: " << plain.out;
  const ZondResult list = n.Run({"list", "@a.zond", "--names", "@half.list", "--unknown", "--guess-ext", "--json"});
  ASSERT_EQ(list.status, 0) << list.err;
  const nlohmann::json j = nlohmann::json::parse(list.out);
  ASSERT_EQ(j["entries"].size(), 2u);
  std::set<std::string> names = {j["entries"][0]["name"], j["entries"][1]["name"]};
  // The extension comes from the content: notes.md holds plain text and gets .txt, not the .md of
  // its real name.
  EXPECT_EQ(names, (std::set<std::string>{dds + ".dds", md + ".txt"}));

  // The filter ends in .dds, so it can match only if the guessed extension is added before
  // --include is applied.
  const ZondResult unpack = n.Run({"unpack", "@a.zond", "--names", "@half.list", "--guess-ext",
                                   "-o", "@out", "--include", "__Unknown/*.dds"});
  ASSERT_EQ(unpack.status, 0) << unpack.err;
  // A guessed extension does not make an entry count as named.
  EXPECT_EQ(unpack.out.rfind("Unpacked 1 entry (8 bytes, 0 named) into ", 0), 0u) << unpack.out;
  EXPECT_EQ(ReadFileBytes(n.folder / ("out/" + dds + ".dds")), "DDS \x7C\0\0\0"s);
  const ZondResult all = n.Run({"unpack", "@a.zond", "--names", "@half.list", "-o", "@out2"});
  EXPECT_EQ(all.out.rfind("Unpacked 4 entries (39 bytes, 2 named) into ", 0), 0u) << all.out;
  EXPECT_TRUE(std::filesystem::exists(n.folder / ("out2/" + dds))) << "no extension without --guess-ext";
}

}  // namespace
}  // namespace zond::cli
