/*
 * Runs the list command, and unpack where name encodings matter, on small archives built in a test
 * folder, and compares exit status, output and error text. ArchiveBuilder lays out the records, a
 * names.list file supplies the names, and ZondRunner takes the arguments and returns a ZondResult.
 * Expected offsets and packed sizes mostly come from the builder's records, so that they need not
 * be written out by hand. The two fixtures each pair an archive with its name list and a method
 * that runs a command on them; tests that need other contents build their own.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "archive/testing/archive_builder.h"
#include "archive/testing/zlib_fixtures.h"
#include "cli/human_size.h"
#include "cli/list_formats.h"
#include "cli/testing/zond_runner.h"
#include "namebase/hash_name.h"
#include "platform/files.h"
#include "platform/testing/test_folder.h"
#include "platform/text.h"

namespace zond::cli {
namespace {

using testing::ZondResult;
using testing::ZondRunner;
using zond::testing::ArchiveBuilder;
using zond::testing::TestFolder;

// Two named entries (one compressed), one the name base lacks, in either byte order.
struct ListFixture {
  // The entries take table positions 0, 1 and 2 in the order they are added, and the tests pass
  // these positions to Line. The 17 given for readme.txt is the unpacked length of "hello hello
  // hello" and has to change with that text.
  explicit ListFixture(bool big_endian) : builder(big_endian) {
    builder.AddStored(HashName("music/theme.ogg"), "ogg data")
        .AddStored(0x0000ABCD, "who am I")
        .AddCompressed(HashName("readme.txt"), zond::testing::ZlibCompress("hello hello hello"), 17);
    zond::testing::WriteFileBytes(folder / "a.zond", builder.Bytes());
    // Lists the names in another order than the archive holds them, so that output following the
    // name list instead of the record table would fail.
    zond::testing::WriteFileBytes(folder / "names.list", "readme.txt\nmusic/theme.ogg\n");
  }
  // The extra arguments go after the archive and the name list. A path or pattern among them is
  // therefore a further argument, never the first one, which list takes as the archive.
  ZondResult List(std::vector<std::string> extra) const {
    std::vector<std::string> args = {"list", folder / "a.zond", "--names", folder / "names.list"};
    args.insert(args.end(), extra.begin(), extra.end());
    return ZondRunner()(args);
  }
  // Builds the line expected for record i, counted from 0. The name is passed in because a record
  // carries a hash and no name; the numbers come from the builder, so they hold for whatever size
  // zlib gave the compressed entry.
  std::string Line(size_t i, const std::string& name) const {
    const EntryRecord r = builder.Records()[i];
    return name + "\t" + Hex8(r.offset) + "\t" + std::to_string(r.zsize) + "\t" +
           std::to_string(r.size) + "\n";
  }
  TestFolder folder;
  ArchiveBuilder builder;
};

TEST(ListCommand, OneTabSeparatedLinePerEntryInTableOrder) {
  // The byte order changes how the archive stores its numbers, not what is printed, so both runs
  // share the same expectations.
  for (bool big_endian : {false, true}) {
    const ListFixture f(big_endian);
    const ZondResult r = f.List({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, f.Line(0, "music/theme.ogg") + f.Line(1, "__Unknown/0000ABCD") +
                         f.Line(2, "readme.txt"));
    EXPECT_EQ(f.List({"--unknown"}).out, f.Line(1, "__Unknown/0000ABCD"));
  }
}

// --summary counts what was listed, and of how many entries; entries that share packed data
// get a note.
TEST(ListCommand, SummaryOfWhatWasListed) {
  const ListFixture f(false);
  // The packed size depends on zlib, so it is read back; the two stored entries add 8 bytes each,
  // which is the 16 below.
  const size_t readme = f.builder.Records()[2].zsize;
  // Starting the search at size - 2 skips the newline that ends the output. With a single line
  // rfind returns npos, npos + 1 wraps to 0, and the whole output is returned.
  const auto last_line = [](const std::string& out) { return out.substr(out.rfind('\n', out.size() - 2) + 1); };
  // Unpacked bytes are 8 + 8 + 17 = 33 for all three entries. The percentage is cut, not rounded:
  // 2 of 3 gives 66.6. It relates to the entries listed, so the one entry that "*.txt" takes
  // counts as 100.0% named.
  const struct {
    std::vector<std::string> args;
    std::string summary;
  } cases[] = {
      {{"--summary"}, "3 entries, 2 named, 1 unknown (66.6% named), " + std::to_string(16 + readme) +
                          " bytes packed, 33 bytes unpacked\n"},
      {{"--summary", "*.txt"}, "1 of 3 entries, 1 named, 0 unknown (100.0% named), " + std::to_string(readme) +
                                   " bytes packed, 17 bytes unpacked\n"},
      {{"--summary", "--unknown"}, "1 of 3 entries, 0 named, 1 unknown (0.0% named), 8 bytes packed, 8 bytes "
                                   "unpacked\n"},
  };
  for (const auto& c : cases) {
    const ZondResult r = f.List(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(last_line(r.out), c.summary) << c.args.back();
  }
  TestFolder folder;
  const std::string packed = zond::testing::ZlibCompress(std::string(4096, 'z'));
  const auto zsize = static_cast<uint32_t>(packed.size());
  ArchiveBuilder shared;
  // Three records with different hashes point at the same packed bytes. Their offset is 20 bytes
  // of header plus three records of 16 bytes, 68, the first byte after the table. The summary
  // still counts the data once for each record: 3 * zsize packed and 3 * 4096 = 12288 unpacked.
  for (uint32_t h = 1; h <= 3; ++h) shared.AddRecord({h, 20 + 16 * 3, 4096, zsize});
  shared.PlaceData(20 + 16 * 3, packed);
  shared.WriteFile(folder / "shared.zond");
  const ZondResult r = ZondRunner()({"list", folder / "shared.zond", "--summary"});
  EXPECT_EQ(last_line(r.out), "3 entries, 0 named, 3 unknown (0.0% named), " + std::to_string(3 * zsize) +
                                  " bytes packed, 12288 bytes unpacked; 3 entries share packed data with another\n");
}

// A name that holds TAB or a line break stays one field of one line (as JSON escapes it);
// a backslash, Windows' separator, stays as it is; JSON gives the names exactly.
TEST(ListCommand, NamesStayOneFieldOfOneLine) {
  TestFolder folder;
  // The first name is "tab", a TAB character and "here.txt"; the second holds one real backslash.
  // In the output the TAB must turn into a backslash and a 't', while the backslash must not be
  // doubled.
  const std::vector<std::string> names = {"tab\there.txt", "Data\\sky.dds"};
  ArchiveBuilder builder;
  std::string list;
  for (const std::string& name : names) {
    builder.AddStored(HashName(name), "x");
    list += name + "\n";
  }
  builder.WriteFile(folder / "a.zond");
  zond::testing::WriteFileBytes(folder / "names.list", list);
  const ZondResult r = ZondRunner()({"list", folder / "a.zond", "--names", folder / "names.list"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("tab\\there.txt\t"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Data\\sky.dds\t"), std::string::npos) << r.out;
  for (const std::string& line : {std::string("tab\\there.txt"), std::string("Data\\sky.dds")}) {
    const size_t at = r.out.find(line + "\t");
    const std::string row = r.out.substr(at, r.out.find('\n', at) - at);
    // Three TABs separate the four fields; a fourth would mean that the one inside the name was
    // printed raw.
    EXPECT_EQ(std::count(row.begin(), row.end(), '\t'), 3) << row;
  }
  // A name base splits its lines at CR and LF, so only TAB meets a list of them; the others alike.
  EXPECT_EQ(OneFieldName("a\tb\nc\rd\\e"), "a\\tb\\nc\\rd\\e");
  // The JSON parser undoes the escaping, so the parsed name must hold the real TAB again.
  const ZondResult json = ZondRunner()({"list", folder / "a.zond", "--names", folder / "names.list", "--json"});
  EXPECT_EQ(nlohmann::json::parse(json.out)["entries"][0]["name"], "tab\there.txt");
}

TEST(ListCommand, JsonObject) {
  for (bool big_endian : {false, true}) {
    const ListFixture f(big_endian);
    const ZondResult r = f.List({"--json"});
    ASSERT_EQ(r.status, 0);
    // The ordered type keeps the keys as they were printed; the plain json type would sort them,
    // and the checks of key order below would prove nothing.
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(r.out);
    EXPECT_EQ(j["archive"], f.folder / "a.zond");
    EXPECT_EQ(j["byte_order"], big_endian ? "big" : "little");
    EXPECT_EQ(j["count"], 3);
    ASSERT_EQ(j["entries"].size(), 3u);
    const nlohmann::ordered_json& e = j["entries"][2];
    const EntryRecord rec = f.builder.Records()[2];
    // The index counts from 1, so the record at position 2 has index 3.
    EXPECT_EQ(e["index"], 3);
    EXPECT_EQ(e["hash"], Hex8(HashName("readme.txt")));
    EXPECT_EQ(e["name"], "readme.txt");
    EXPECT_EQ(e["resolved"], true);
    EXPECT_EQ(e["offset"], rec.offset);
    EXPECT_EQ(e["zsize"], rec.zsize);
    EXPECT_EQ(e["size"], 17);
    EXPECT_EQ(e["compressed"], true);
    EXPECT_EQ(j["entries"][0]["compressed"], false);
    EXPECT_EQ(j["entries"][1]["name"], "__Unknown/0000ABCD");
    EXPECT_EQ(j["entries"][1]["resolved"], false);
    std::vector<std::string> top_keys, keys;
    for (const auto& item : j.items()) top_keys.push_back(item.key());
    EXPECT_EQ(top_keys, (std::vector<std::string>{"archive", "byte_order", "count", "named",
                                                  "unknown", "listed", "entries"}));
    EXPECT_EQ(j["named"], 2);
    EXPECT_EQ(j["unknown"], 1);
    EXPECT_EQ(j["listed"], 3);
    for (const auto& item : e.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"index", "hash", "name", "resolved", "offset",
                                              "zsize", "size", "compressed"}));

    // The filter changes "entries" and "listed" but neither the archive's counts nor an entry's
    // index: the unknown entry keeps index 2, its place in the table, although it is the only one
    // shown.
    const nlohmann::json unknown = nlohmann::json::parse(f.List({"--json", "--unknown"}).out);
    ASSERT_EQ(unknown["entries"].size(), 1u);
    EXPECT_EQ(unknown["count"], 3) << "the archive's";
    EXPECT_EQ(unknown["listed"], 1) << "the entries that follow";
    EXPECT_EQ(unknown["entries"][0]["index"], 2);
    EXPECT_EQ(unknown["named"], 2) << "the archive's counts, whatever the filter";
  }
}

TEST(ListCommand, ShortRecordTable) {
  TestFolder folder;
  ArchiveBuilder builder;
  // The header announces two records but only one follows, so the file ends after 20 + 16 = 36
  // bytes, just where record 2 should begin.
  builder.AddRecord({0x11, 0, 0, 0}).SetCount(2);
  zond::testing::WriteFileBytes(folder / "short.zond", builder.Bytes());
  zond::testing::WriteFileBytes(folder / "none.list", "");
  // Text output prints the complete record before the failure is reported, so standard output and
  // the error text are both filled and the status is still 1.
  const ZondResult text = ZondRunner()({"list", folder / "short.zond", "--names", folder / "none.list"});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.out, "__Unknown/00000011\t00000000\t0\t0\n") << "the records read so far";
  EXPECT_EQ(text.err, "zond: " + folder / "short.zond" +
                          ": Stream read error (the file of 36 bytes ends inside record 2 of 2)\n");
  const ZondResult json =
      ZondRunner()({"list", "--json", folder / "short.zond", "--names", folder / "none.list"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.out, "") << "no half JSON object";
}

TEST(ListCommand, NamesThatAreNotUtf8StayValidJson) {
  TestFolder folder;
  // The byte E9 followed by '.' is no valid UTF-8 sequence. The hash is taken over these raw
  // bytes, so the entry resolves; only the way the name is shown has to change.
  const std::string name = "caf\xE9.txt";  // Latin-1
  zond::testing::WriteFileBytes(folder / "a.zond", ArchiveBuilder().AddStored(HashName(name), "x").Bytes());
  zond::testing::WriteFileBytes(folder / "names.list", name + "\n");
  const ZondResult r = ZondRunner()({"list", "--json", folder / "a.zond", "--names", folder / "names.list"});
  ASSERT_EQ(r.status, 0);
  // Parsing is a check of its own: the parser throws on ill-formed UTF-8, so a raw E9 in the
  // output would already fail here.
  const std::string shown = nlohmann::json::parse(r.out)["entries"][0]["name"];
#ifdef _WIN32
  // A name that is not UTF-8 goes through the system's code page, as its file does.
  EXPECT_EQ(shown, platform::NameAsPathText(name));
  EXPECT_TRUE(platform::IsUtf8(shown));
  EXPECT_NE(shown, "caf\xEF\xBF\xBD.txt");
#else
  // EF BF BD is U+FFFD, the replacement character, in UTF-8; it stands in for the single byte E9.
  EXPECT_EQ(shown, "caf\xEF\xBF\xBD.txt");
#endif
}

// "музыка/тема.ogg" in Windows-1251 and in UTF-8.
const std::string kTheme1251 = "\xEC\xF3\xE7\xFB\xEA\xE0/\xF2\xE5\xEC\xE0.ogg";
// Each Cyrillic letter takes two bytes here and one in Windows-1251. The two spellings are
// different input to HashName, so the tests can tell which form was hashed and which was printed.
const std::string kThemeUtf8 =
    "\xD0\xBC\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0/\xD1\x82\xD0\xB5\xD0\xBC\xD0\xB0.ogg";

// A name base in Windows-1251: the archive's hash is over those bytes, the names come out in
// UTF-8, in lines, in JSON and as file names.
struct Cp1251Fixture {
  Cp1251Fixture() {
    builder.AddStored(HashName(kTheme1251), "ogg").AddStored(HashName("plain.txt"), "plain");
    zond::testing::WriteFileBytes(folder / "a.zond", builder.Bytes());
    // The lines end in CR LF. A CR left on a name would change its hash, and both entries would
    // come out as unknown.
    zond::testing::WriteFileBytes(folder / "names.list", kTheme1251 + "\r\nplain.txt\r\n");
  }
  // The command is a parameter so that list and unpack can be run on the same archive and name
  // list.
  ZondResult Run(const std::string& command, std::vector<std::string> extra) const {
    std::vector<std::string> args = {command, folder / "a.zond", "--names", folder / "names.list"};
    args.insert(args.end(), extra.begin(), extra.end());
    return ZondRunner()(args);
  }
  TestFolder folder;
  ArchiveBuilder builder;
};

TEST(ListCommand, NameEncodingDecodesTheNamesToUtf8AndKeepsTheHashOverTheBytes) {
  const Cp1251Fixture f;
  const std::vector<EntryRecord> records = f.builder.Records();
  for (const char* encoding : {"cp1251", "windows-1251"}) {
    const ZondResult text = f.Run("list", {"--name-encoding", encoding});
    ASSERT_EQ(text.status, 0) << text.err;
    // The sizes 3 and 5 are the lengths of "ogg" and "plain"; both entries are stored, so packed
    // and unpacked sizes are equal.
    EXPECT_EQ(text.out, kThemeUtf8 + "\t" + Hex8(records[0].offset) + "\t3\t3\n" + "plain.txt\t" +
                            Hex8(records[1].offset) + "\t5\t5\n");
    const ZondResult json = f.Run("list", {"--json", "--name-encoding", encoding});
    ASSERT_EQ(json.status, 0);
    const nlohmann::json entries = nlohmann::json::parse(json.out)["entries"];
    EXPECT_EQ(entries[0]["name"], kThemeUtf8);
    EXPECT_EQ(entries[0]["hash"], Hex8(HashName(kTheme1251)));
    EXPECT_EQ(entries[0]["resolved"], true);
  }
  // Both names resolve, so nothing is left to list. Hashing the decoded UTF-8 instead of the
  // original bytes would make the Cyrillic entry appear here.
  EXPECT_EQ(f.Run("list", {"--unknown", "--name-encoding", "cp1251"}).out, "");
}

TEST(UnpackCommand, NameEncodingWritesUtf8FileNames) {
  const Cp1251Fixture f;
  const ZondResult r = f.Run("unpack", {"-o", f.folder / "out", "-q", "--name-encoding", "cp1251"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(zond::testing::ReadFileBytes(f.folder / ("out/" + kThemeUtf8)), "ogg");
  EXPECT_EQ(zond::testing::ReadFileBytes(f.folder / "out/plain.txt"), "plain");
  // The full listing also shows that no __Unknown folder and no second spelling of the name was
  // written.
  EXPECT_EQ(f.folder.ListFiles(), "a.zond\nnames.list\nout/plain.txt\nout/" + kThemeUtf8 + "\n");
}

// A usage error, found as the arguments are read: before any archive is opened.
TEST(ListCommand, AnUnknownNameEncodingIsAUsageError) {
  const Cp1251Fixture f;
  for (const char* command : {"list", "unpack"}) {
    const ZondResult r = f.Run(command, {"--name-encoding", "no-such-encoding"});
    // Status 2 marks a usage error, as opposed to the 1 of a run that failed on its archive or
    // selectors.
    EXPECT_EQ(r.status, 2) << command;
    EXPECT_EQ(r.err, "zond: --name-encoding: Unknown name encoding \"no-such-encoding\"\n") << command;
    EXPECT_EQ(r.out, "") << command;
  }
  EXPECT_FALSE(zond::testing::PathExists(f.folder / "a"));  // nothing unpacked
}

// An encoding whose line breaks are not the bytes CR and LF would garble every name, the
// __Unknown ones too. (Windows has no "utf-16" code page name: unknown there.)
TEST(ListCommand, AnEncodingThatDoesNotReadAsciiAsAsciiIsAUsageError) {
  const Cp1251Fixture f;
  for (const char* command : {"list", "unpack"}) {
    const ZondResult r = f.Run(command, {"--name-encoding", "utf-16"});
    // The status is the same on every platform; the message is compared only outside Windows,
    // where the name is refused for another reason.
    EXPECT_EQ(r.status, 2) << command;
#if !defined(_WIN32)
    EXPECT_EQ(r.err, "zond: --name-encoding: \"utf-16\" does not read ASCII as ASCII: a name base's "
                     "lines end in the bytes CR and LF, and its __Unknown names are ASCII\n");
#endif
  }
  EXPECT_FALSE(zond::testing::PathExists(f.folder / "a"));
}

// Entries named on the command line, and more archives: the first argument is the archive,
// further ones ending in .zond (any case) are archives, every other one selects entries.
TEST(ListCommand, SelectorsAndSeveralArchives) {
  const ListFixture f(false);
  // b.ZOND: the readme alone, so the archives differ.
  ArchiveBuilder b;
  b.AddStored(HashName("readme.txt"), "read me");
  // The extension in capitals checks that further archives are recognized in any case.
  zond::testing::WriteFileBytes(f.folder / "b.ZOND", b.Bytes());
  const std::string a_path = f.folder / "a.zond", b_path = f.folder / "b.ZOND";
  const std::string b_readme = "readme.txt\t" + Hex8(b.Records()[0].offset) + "\t7\t7\n";
  // This file is never created. A run that names it still counts as one of several archives, so
  // the lines of a.zond carry their path although it is the only archive that opens.
  const std::string missing = f.folder / "missing.zond";
  // Lines follow the record table, not the order of the selectors, and errors follow the order of
  // the selectors. "*.ogg" finds nothing because '*' does not reach into music/, yet the readme
  // asked for beside it is still printed. With several archives a match in one of them is enough,
  // and the error text changes from "in archive" to "in any archive".
  const struct {
    std::vector<std::string> args;  // after "list a.zond --names names.list"
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{"readme.txt"}, 0, f.Line(2, "readme.txt"), ""},
      {{"music/*", "#0000abcd"}, 0, f.Line(0, "music/theme.ogg") + f.Line(1, "__Unknown/0000ABCD"), ""},
      {{"[mr]**"}, 0, f.Line(0, "music/theme.ogg") + f.Line(2, "readme.txt"), ""},
      {{"*"}, 0, f.Line(2, "readme.txt"), ""},  // '*' stays in the top folder
      {{"nothing", "readme.txt", "*.ogg"}, 1, f.Line(2, "readme.txt"),
       "zond: nothing: Not found in archive\nzond: *.ogg: Not found in archive\n"},
      {{"readme.txt", "--unknown"}, 0, "", ""},  // found, then dropped as known
      {{b_path}, 0, a_path + "\t" + f.Line(0, "music/theme.ogg") + a_path + "\t" +
                        f.Line(1, "__Unknown/0000ABCD") + a_path + "\t" + f.Line(2, "readme.txt") +
                        b_path + "\t" + b_readme, ""},
      {{b_path, "readme.txt"}, 0, a_path + "\t" + f.Line(2, "readme.txt") + b_path + "\t" + b_readme, ""},
      {{b_path, "music/theme.ogg"}, 0, a_path + "\t" + f.Line(0, "music/theme.ogg"), ""},  // in one of them
      {{b_path, "x*"}, 1, "", "zond: x*: Not found in any archive\n"},
      // The message names the file: once (not again as the archive in front).
      {{missing, "readme.txt"}, 1, a_path + "\t" + f.Line(2, "readme.txt"),
       "zond: Cannot open file \"" + platform::AbsolutePath(missing) + "\". " +
           platform::SystemErrorText(ENOENT) + "\n"},
      {{missing, "nothing"}, 1, "",  // no "not found": the missing archive may have held it
       "zond: Cannot open file \"" + platform::AbsolutePath(missing) + "\". " +
           platform::SystemErrorText(ENOENT) + "\n"},
  };
  for (const auto& c : cases) {
    const ZondResult r = f.List(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0];
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
  }
}

TEST(ListCommand, JsonOfSeveralArchivesIsAnArray) {
  const ListFixture f(false);
  // Opposite byte order and a hash that a.zond lacks, so the two objects cannot be mistaken for
  // each other.
  zond::testing::WriteFileBytes(f.folder / "b.zond", ArchiveBuilder(true).AddStored(7, "x").Bytes());
  // Each selector matches in just one of the archives. Status 0 shows that matches are gathered
  // over the whole run and not judged for each archive.
  const ZondResult r = f.List({f.folder / "b.zond", "--json", "#00000007", "readme.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  ASSERT_TRUE(j.is_array());
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0]["archive"], f.folder / "a.zond");
  EXPECT_EQ(j[0]["entries"].size(), 1u);
  EXPECT_EQ(j[0]["entries"][0]["name"], "readme.txt");
  EXPECT_EQ(j[1]["archive"], f.folder / "b.zond");
  EXPECT_EQ(j[1]["byte_order"], "big");
  EXPECT_EQ(j[1]["entries"][0]["hash"], "00000007");
  // One archive: the object alone, as it has always been.
  EXPECT_TRUE(nlohmann::json::parse(f.List({"--json"}).out).is_object());
}

TEST(ListCommand, LongFormatForPeople) {
  TestFolder folder;
  ArchiveBuilder builder;
  builder.AddStored(HashName("big.bin"), std::string(1536, 'b'))
      .AddCompressed(HashName("text.txt"), zond::testing::ZlibCompress(std::string(3 << 20, 't')), 3 << 20)
      .AddStored(0xABCD, "12345");
  zond::testing::WriteFileBytes(folder / "a.zond", builder.Bytes());
  zond::testing::WriteFileBytes(folder / "names.list", "big.bin\ntext.txt\n");
  const std::vector<EntryRecord> rec = builder.Records();
  // Both figures depend on the size zlib produces for text.txt, so they are computed; the 1536 and
  // 5 are the stored entries, whose packed and unpacked sizes are equal.
  const std::string packed = HumanSize(rec[1].zsize), total_packed =
      HumanSize(uint64_t{1536} + rec[1].zsize + 5);
  // Right-aligns a figure in the 10 columns of the table. The text must not be longer than 10
  // characters, or the subtraction wraps; the longest figures, such as "1023.9 KiB", just fit.
  auto pad = [](const std::string& s) { return std::string(10 - s.size(), ' ') + s; };
  // The total of 1536 + 3145728 + 5 bytes still rounds to 3.0 MiB, the same figure as text.txt
  // alone.
  const std::string expected =
      "      Size      Packed  Offset    Name\n"
      "----------  ----------  --------  ----\n"
      "   1.5 KiB     1.5 KiB  " + Hex8(rec[0].offset) + "  big.bin\n"
      "   3.0 MiB  " + pad(packed) + "  " + Hex8(rec[1].offset) + "  text.txt\n"
      "       5 B         5 B  " + Hex8(rec[2].offset) + "  __Unknown/0000ABCD\n"
      "----------  ----------            ----\n"
      "   3.0 MiB  " + pad(total_packed) + "            3 entries\n";
  const std::vector<std::string> list = {"list", folder / "a.zond", "--names", folder / "names.list"};
  for (const char* flag : {"-l", "--long"}) {
    std::vector<std::string> args = list;
    args.push_back(flag);
    const ZondResult r = ZondRunner()(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected) << flag;
  }
  // Several archives: a heading each, a blank line between.
  std::vector<std::string> args = list;
  // The same archive is given twice and is listed twice. The selector leaves one entry in each
  // table, which also covers the singular "1 entry" in the last line.
  args.insert(args.end(), {"-l", folder / "a.zond", "#0000ABCD"});
  const std::string one =
      "      Size      Packed  Offset    Name\n"
      "----------  ----------  --------  ----\n"
      "       5 B         5 B  " + Hex8(rec[2].offset) + "  __Unknown/0000ABCD\n"
      "----------  ----------            ----\n"
      "       5 B         5 B            1 entry\n";
  const std::string a = folder / "a.zond";
  // The blank line comes before each heading but the first, so the output neither starts nor ends
  // with one.
  EXPECT_EQ(ZondRunner()(args).out, a + ":\n" + one + "\n" + a + ":\n" + one);
}

}  // namespace
}  // namespace zond::cli
