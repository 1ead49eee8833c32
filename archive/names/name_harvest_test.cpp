#include "archive/names/name_harvest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "archive/testing/archive_builder.h"
#include "archive/testing/zlib_fixtures.h"
#include "namebase/hash_name.h"

namespace zond {
namespace {

using namespace std::string_literals;
using testing::ArchiveBuilder;

std::string Utf16(const std::string& ascii) {
  std::string s;
  for (char c : ascii) s += std::string(1, c) + '\0';
  return s;
}

const std::string kDds = "DDS \x7C\0\0\0\x07\x10\0\0"s;
const std::string kPng = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s;
const std::string kWav = "RIFF\x24\x08\0\0WAVEfmt "s;
const std::string kOgg = "OggS\0\x02\0\0"s;

// A small game: the name list knows half of it; the known files name the others in every way
// a harvest must see through.
struct Game {
  Game() {
    Add("scripts/main.lua",
        "dofile(\"scripts/util.lua\")\n"      // verbatim, quoted
        "tex = \"TEXTURES/Stone.DDS\"\n"      // another case
        "snd = 'sounds\\boom.wav'\n"          // the other separator
        "next = \"level1.txt\" -- or level2.txt\n"  // file names of the known folder maps/
        "model = \"ghost/notthere.mdl\"\n",   // names nothing
        true);
    Add("ui/menu.xml", "<?xml version=\"1.0\"?><img src=\"ui/logo.png\"/>", true);
    Add("models/ship.mdl", "\x01\x02"s + Utf16("models/ship_hull.dds") + "\0\0\x03"s, false);
    Add("maps/index.cfg", "music = ambient.ogg\n", true);
    Add("scripts/util.lua", "return require(\"helpers/math.lua\")\n", true);  // relative to its folder
    Add("textures/stone.dds", kDds, false);
    Add("sounds/boom.wav", kWav, true);
    Add("models/ship_hull.dds", kDds, false);
    Add("ui/logo.png", kPng, false);
    Add("secret/unmentioned.txt", "nobody names me\n", true);
    Add("maps/level1.txt", "\x01\x02\x03 binary"s, false);  // its name would be derived, but it is no text
    Add("maps/level2.txt", "a level\n", true);
    Add("sounds/ambient.ogg", kOgg, false);                // in a folder known only once boom.wav is
    Add("scripts/helpers/math.lua", "return {}\n", false);
    source = std::make_unique<MemorySource>(builder.Bytes());
    table = ReadRecordTable(*source);
  }
  void Add(const std::string& name, const std::string& content, bool compressed) {
    if (compressed) {
      builder.AddCompressed(HashName(name), testing::ZlibCompress(content),
                            static_cast<uint32_t>(content.size()));
    } else {
      builder.AddStored(HashName(name), content);
    }
  }
  HarvestResult Harvest(unsigned workers, double share = OddsLimits{}.share) const {
    const NameBase names({"scripts/main.lua", "ui/menu.xml", "models/ship.mdl", "maps/index.cfg",
                          "nothing/here.txt"});
    HarvestOptions options;
    options.workers = workers;
    options.odds.share = share;
    return HarvestNames({{*source, table}}, names, options);
  }
  ArchiveBuilder builder;
  std::unique_ptr<MemorySource> source;
  RecordTable table;
};

std::set<std::string> Names(const HarvestResult& r, bool verbatim) {
  std::set<std::string> names;
  for (const HarvestedName& n : r.found) {
    if ((n.method == HarvestMethod::kVerbatim) == verbatim) names.insert(n.name);
    EXPECT_EQ(n.hash, HashName(n.name));
  }
  return names;
}

// A handful of unknown hashes against a few hundred candidates: about 10^-6 chance hits, so
// every family's hits are taken whole, maps/level1.txt too although its content is no text.
TEST(HarvestNames, FindsTheMentionedEntriesAndNoOthers) {
  const Game game;
  const HarvestResult r = game.Harvest(4);
  EXPECT_EQ(Names(r, true),
            (std::set<std::string>{"scripts/util.lua", "models/ship_hull.dds", "ui/logo.png"}));
  EXPECT_EQ(Names(r, false),
            (std::set<std::string>{"textures/stone.dds", "sounds/boom.wav", "maps/level1.txt",
                                   "maps/level2.txt", "sounds/ambient.ogg", "scripts/helpers/math.lua"}));
  EXPECT_EQ(r.unknown_entries, 10u);
  EXPECT_EQ(r.unknown_hashes, 10u);
  EXPECT_EQ(r.named_entries, 9u);
  EXPECT_EQ(r.methods[static_cast<size_t>(HarvestMethod::kVerbatim)].named, 3u);
  EXPECT_GE(r.rounds, 2u) << "ambient.ogg and helpers/math.lua need a second round";
  EXPECT_GT(r.candidates, 10u);
  EXPECT_GT(r.expected_wrong, 0);
  EXPECT_LT(r.expected_wrong, 1e-3);
  EXPECT_TRUE(r.doubtful.empty());
  EXPECT_TRUE(r.unreadable.empty());
}

// Many unknown hashes against many candidates: the family of names placed in maps/ expects
// chance hits of several percent of its hits, so only the names whose content agrees with
// their extension are taken; the other hit is doubtful.
TEST(HarvestNames, ANameWhoseContentDisagreesInAFamilyOfLargeOddsIsDoubtful) {
  ArchiveBuilder a;
  std::string index;
  for (int i = 0; i < 20000; ++i) index += "\"part" + std::to_string(i) + ".bin\"\n";
  index += "\"alpha.txt\" \"beta.txt\"\n";
  a.AddStored(HashName("maps/index.cfg"), index)
      .AddStored(HashName("maps/alpha.txt"), "\x01\x02\x03 binary"s)
      .AddStored(HashName("maps/beta.txt"), "a level\n");
  for (uint32_t i = 0; i < 30000; ++i) a.AddStored(0x40000000u + i * 7919u, "");
  const MemorySource source(a.Bytes());
  const RecordTable table = ReadRecordTable(source);
  const HarvestResult r = HarvestNames({{source, table}}, NameBase({"maps/index.cfg"}), {});
  std::set<std::string> found;
  for (const HarvestedName& n : r.found) found.insert(n.name);
  EXPECT_EQ(found, std::set<std::string>{"maps/beta.txt"});
  const auto doubtful = std::find_if(r.doubtful.begin(), r.doubtful.end(),
                                     [](const DoubtfulName& d) { return d.name == "maps/alpha.txt"; });
  ASSERT_NE(doubtful, r.doubtful.end());
  EXPECT_EQ(doubtful->hash, HashName("maps/alpha.txt"));
  EXPECT_FALSE(doubtful->content_agrees);
  EXPECT_GT(doubtful->chance_wrong, 0.002);
  EXPECT_FALSE(doubtful->family.empty());
}

TEST(HarvestNames, TheResultDoesNotDependOnTheWorkers) {
  const Game game;
  const HarvestResult one = game.Harvest(1);
  for (unsigned workers : {2u, 8u}) {
    const HarvestResult r = game.Harvest(workers);
    ASSERT_EQ(r.found.size(), one.found.size());
    for (size_t i = 0; i < r.found.size(); ++i) EXPECT_EQ(r.found[i].name, one.found[i].name) << i;
    EXPECT_EQ(r.candidates, one.candidates);
  }
  // Verbatim finds come first in a round, in table order of the entries holding them.
  EXPECT_EQ(one.found[0].name, "scripts/util.lua");
  EXPECT_EQ(one.found[0].method, HarvestMethod::kVerbatim);
}

// No cap: a family of thousands of names built from parts is taken when its odds are good.
TEST(HarvestNames, TheOddsNotACapDecideHowManyNamesAreTaken) {
  ArchiveBuilder a;
  std::string list;
  for (int i = 0; i < 3000; ++i) {
    const std::string file = "tex" + std::to_string(i * 7) + "x.dds";
    list += "\"" + file + "\"\n";
    a.AddStored(HashName("textures/" + file), kDds);
  }
  a.AddStored(HashName("textures/index.txt"), list);
  const MemorySource source(a.Bytes());
  const RecordTable table = ReadRecordTable(source);
  const HarvestResult r = HarvestNames({{source, table}}, NameBase({"textures/index.txt"}), {});
  EXPECT_EQ(r.found.size(), 3000u);
  EXPECT_EQ(r.methods[static_cast<size_t>(HarvestMethod::kHolder)].named +
                r.methods[static_cast<size_t>(HarvestMethod::kRoot)].named,
            3000u);
}

TEST(HarvestNames, UnreadableEntriesAreReportedAndTheRestHarvested) {
  Game game;
  game.builder.AddCompressed(0xBAD0BAD0, "not a zlib stream", 100);
  game.source = std::make_unique<MemorySource>(game.builder.Bytes());
  game.table = ReadRecordTable(*game.source);
  const HarvestResult r = game.Harvest(2);
  ASSERT_EQ(r.unreadable.size(), 1u);
  EXPECT_EQ(r.unreadable[0].index, 14u);
  EXPECT_EQ(r.unreadable[0].message, "Data error");
  EXPECT_EQ(r.named_entries, 9u);
}

TEST(HarvestNames, NamesThatUnpackingWouldRefuseAreNotTaken) {
  ArchiveBuilder a;
  a.AddStored(HashName("readme.txt"), "see \"docs/../../escape.txt\" and docs/CON.txt and docs/ok.txt\n")
      .AddStored(HashName("docs/../../escape.txt"), "x\n")
      .AddStored(HashName("docs/CON.txt"), "x\n")
      .AddStored(HashName("docs/ok.txt"), "x\n");
  const MemorySource source(a.Bytes());
  const RecordTable table = ReadRecordTable(source);
  const HarvestResult r = HarvestNames({{source, table}}, NameBase({"readme.txt"}), {});
  ASSERT_EQ(r.found.size(), 1u);
  EXPECT_EQ(r.found[0].name, "docs/ok.txt");
  EXPECT_EQ(r.refused_unsafe, 2u);
}

// A relative path of an unknown entry is placed in its folder once the entry has a name: kept
// from the first reading, or, in an entry that holds too many to keep, found by reading it again.
TEST(HarvestNames, RelativePathsArePlacedOnceTheirEntryHasAName) {
  for (size_t junk : {0, 100}) {
    std::string script;
    for (size_t i = 0; i < junk; ++i) script += "\"lib/none" + std::to_string(i) + ".lua\"\n";
    script += "require(\"helpers/math.lua\")\n";
    ArchiveBuilder a;
    a.AddStored(HashName("main.lua"), "dofile(\"scripts/util.lua\")\n")
        .AddStored(HashName("scripts/util.lua"), script)
        .AddStored(HashName("scripts/helpers/math.lua"), "return {}\n");
    const MemorySource source(a.Bytes());
    const RecordTable table = ReadRecordTable(source);
    const HarvestResult r = HarvestNames({{source, table}}, NameBase({"main.lua"}), {});
    ASSERT_EQ(r.found.size(), 2u) << junk;
    EXPECT_EQ(r.found[0].name, "scripts/util.lua");
    EXPECT_EQ(r.found[1].name, "scripts/helpers/math.lua");
    EXPECT_NE(r.found[1].method, HarvestMethod::kVerbatim);
  }
}

TEST(HarvestNames, SeveralArchivesShareTheirNames) {
  // The name of an entry of the second archive stands in the first.
  ArchiveBuilder a, b;
  a.AddStored(HashName("readme.txt"), "see docs/manual.txt\n");
  b.AddStored(HashName("docs/manual.txt"), "the manual\n");
  const MemorySource sa(a.Bytes()), sb(b.Bytes());
  const RecordTable ta = ReadRecordTable(sa), tb = ReadRecordTable(sb);
  const HarvestResult r = HarvestNames({{sa, ta}, {sb, tb}}, NameBase({"readme.txt"}), {});
  ASSERT_EQ(r.found.size(), 1u);
  EXPECT_EQ(r.found[0].name, "docs/manual.txt");
  EXPECT_EQ(r.unknown_entries, 1u);
}

}  // namespace
}  // namespace zond
