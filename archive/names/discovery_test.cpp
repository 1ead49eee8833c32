// The methods of the harvest, one behaviour each, on small archives built in the test: the
// roots, the extensions of a folder, series, vocabularies, sibling folders, written endings,
// the shapes of a folder's names, strings from other files.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "archive/names/name_guess.h"
#include "archive/names/name_harvest.h"
#include "archive/names/name_knowledge.h"
#include "archive/testing/archive_builder.h"
#include "namebase/hash_name.h"

namespace zond {
namespace {

using namespace std::string_literals;
using testing::ArchiveBuilder;

// The s suffix keeps the three NULs before IHDR; a plain literal would end the content at the
// first of them.
const std::string kPng = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s;

// An archive of `files` (name: content), harvested with `known` as the name base.
struct Harvested {
  // Builds the archive, reads it back and harvests it, all in the constructor, so a test only
  // compares the members. The entries are stored under the hashes of their names and the names are
  // not handed on: a name in `found` was worked out from `known` and the contents.
  Harvested(const std::map<std::string, std::string>& files, const std::vector<std::string>& known,
            HarvestOptions options = {}) {
    ArchiveBuilder builder;
    for (const auto& [name, content] : files) builder.AddStored(HashName(name), content);
    source = std::make_unique<MemorySource>(builder.Bytes());
    table = ReadRecordTable(*source);
    // Set here, over whatever the caller's options say, so that the tests run the harvest with
    // several threads.
    options.workers = 3;
    result = HarvestNames({{*source, table}}, NameBase(known), options);
    for (const HarvestedName& n : result.found) {
      // A name is only as good as its hash, so this is checked for every test that builds a
      // Harvested.
      EXPECT_EQ(HashName(n.name), n.hash);
      // Keyed by name for easy comparison: a name reported twice would show once, with the later
      // method.
      found[n.name] = n.method;
    }
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& [name, method] : found) names.insert(name);
    return names;
  }
  // Declared first and so destroyed last: members go in reverse order, and the table and the
  // result are gone before the source they came from.
  std::unique_ptr<MemorySource> source;
  RecordTable table;
  HarvestResult result;
  std::map<std::string, HarvestMethod> found;
};

// Both roots come from what is left of a known name once the string is taken off its end:
// "data/scripts/util.lua" less "scripts/util.lua" leaves "data/", and "gfx/ui/logo.png" less
// "ui/logo" and the extension leaves "gfx/".
TEST(NameKnowledge, LearnsARootFromAStringThatIsAKnownNamesTail) {
  NameKnowledge k;
  const std::set<std::string_view> data = {"scripts/util.lua", "ui/logo"};
  k.Learn({"data/scripts/util.lua", "gfx/ui/logo.png", "gfx/ui/bar.png", "gfx/ui/bar.dds", "readme"},
          [&data](std::string_view s) { return data.count(s) > 0; });
  EXPECT_EQ(k.roots(), (std::vector<std::string>{"data/", "gfx/"}));
  EXPECT_EQ(k.folders(), (std::vector<std::string>{"data", "data/scripts", "gfx", "gfx/ui"}));
  // Most used first: two .png names in gfx/ui against one .dds. The same order is expected when
  // the list is taken over by gfx/ui/icons.
  EXPECT_EQ(k.ExtensionsIn("gfx/ui"), (std::vector<std::string>{".png", ".dds"}));
  // A folder without known names takes its nearest folder's above, then the most used.
  EXPECT_EQ(k.ExtensionsFor("gfx/ui/icons"), (std::vector<std::string>{".png", ".dds"}));
  EXPECT_EQ(k.ExtensionsFor("sounds"), (std::vector<std::string>{".png", ".dds", ".lua"}));
  EXPECT_EQ(k.separator(), '/');
}

// The string has a leading slash, yet the name expected has a single one where root and string
// meet: "data/" and "scripts/helpers.lua".
TEST(HarvestMethods, AStringIsPlacedUnderTheRootAKnownNamesTailTeaches) {
  const Harvested h({{"data/scripts/util.lua", "require '/scripts/helpers.lua'\n"},
                     {"data/scripts/helpers.lua", "return {}\n"}},
                    {"data/scripts/util.lua"});
  EXPECT_EQ(h.found, (std::map<std::string, HarvestMethod>{{"data/scripts/helpers.lua", HarvestMethod::kRoot}}));
  EXPECT_EQ(h.result.found[0].family, "root data/");
}

// "mtrl/grass" under "textures/" lands in textures/mtrl, where the known rock.png teaches .png.
// The entry without an extension must be found as well: one hit does not end the search for the
// other.
TEST(HarvestMethods, AnExtensionLessStringTakesTheExtensionsOfTheFolderItLandsIn) {
  const Harvested h({{"levels/one.map", "texture mtrl/grass\n"},
                     {"textures/mtrl/rock.png", kPng},
                     {"textures/mtrl/grass.png", kPng},
                     {"textures/mtrl/grass", "diffuse 1 1 1\n"}},
                    {"levels/one.map", "textures/mtrl/rock.png"});
  EXPECT_EQ(h.Names(), (std::set<std::string>{"textures/mtrl/grass", "textures/mtrl/grass.png"}));
  EXPECT_EQ(h.found.at("textures/mtrl/grass.png"), HarvestMethod::kRootExtension);
}

// The range itself is not understood. The string before it, "units/orc-walk-", is tried with a few
// first numbers and the .png of units, which hits number 1; 2 and 3 then follow by counting on
// from that name. Hence the two different methods expected below.
TEST(HarvestMethods, AStringEndingInADashHeadsASeriesThatIsCountedOn) {
  const Harvested h({{"units/orc.cfg", "image=units/orc-walk-[1~3].png\n"},
                     {"units/orc.png", kPng},
                     {"units/orc-walk-1.png", kPng},
                     {"units/orc-walk-2.png", kPng},
                     {"units/orc-walk-3.png", kPng}},
                    {"units/orc.cfg", "units/orc.png"});
  EXPECT_EQ(h.Names(), (std::set<std::string>{"units/orc-walk-1.png", "units/orc-walk-2.png", "units/orc-walk-3.png"}));
  EXPECT_EQ(h.found.at("units/orc-walk-1.png"), HarvestMethod::kRootExtension);
  EXPECT_EQ(h.found.at("units/orc-walk-3.png"), HarvestMethod::kSeries);
}

// walk-3 is counted down to 0 and up to 7; there 8, 9 and 10 are missing, so 11 is not reached.
// frame_010 has three digits: 009, 008 and 012 are hit in that width, while frame_11 is hit only
// because the unpadded number is tried too.
TEST(HarvestMethods, ASeriesIsCountedBothWaysInBothWidthsUntilARunOfMisses) {
  std::map<std::string, std::string> files;
  for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 11}) files["anim/walk-" + std::to_string(i) + ".png"] = kPng;
  for (const char* n : {"frame_008", "frame_009", "frame_010", "frame_11", "frame_012"}) files["anim/"s + n + ".png"] = kPng;
  const Harvested h(files, {"anim/walk-3.png", "anim/frame_010.png"});
  std::set<std::string> expected;
  for (int i : {0, 1, 2, 4, 5, 6, 7}) expected.insert("anim/walk-" + std::to_string(i) + ".png");
  for (const char* n : {"frame_008", "frame_009", "frame_11", "frame_012"}) expected.insert("anim/"s + n + ".png");
  // walk-11 is four numbers past walk-7: three misses end the series first.
  EXPECT_EQ(h.Names(), expected);
  EXPECT_EQ(h.found.at("anim/walk-0.png"), HarvestMethod::kSeries);
}

// One known member in a name is enough to try the others in its place: "de" brings fr and pt_BR,
// "left" brings right, "small" brings large. pt_BR also needs the region in upper case, although
// the known name is in lower case.
TEST(HarvestMethods, TheMembersOfAVocabularyStandInEachOthersPlace) {
  const Harvested h({{"po/de.po", "msgid \"\"\n"},
                     {"po/fr.po", "msgid \"\"\n"},
                     {"po/pt_BR.po", "msgid \"\"\n"},
                     {"ui/arrow-left.png", kPng},
                     {"ui/arrow-right.png", kPng},
                     {"ui/button-small.png", kPng},
                     {"ui/button-large.png", kPng}},
                    {"po/de.po", "ui/arrow-left.png", "ui/button-small.png"});
  EXPECT_EQ(h.Names(), (std::set<std::string>{"po/fr.po", "po/pt_BR.po", "ui/arrow-right.png", "ui/button-large.png"}));
  for (const auto& [name, method] : h.found) EXPECT_EQ(method, HarvestMethod::kVocabulary) << name;
}

// shine.png moves over unchanged, while "earth-solid.sol" holds its folder's name and has to
// become "lava-solid.sol". The known lava.png is there so that ball/lava counts as a folder with
// names.
TEST(HarvestMethods, AFileNameOfOneFolderIsTriedInTheFoldersBesideIt) {
  const Harvested h({{"ball/earth/earth-solid.sol", "x"},
                     {"ball/earth/shine.png", kPng},
                     {"ball/lava/lava-solid.sol", "x"},
                     {"ball/lava/shine.png", kPng},
                     {"ball/lava/lava.png", kPng}},
                    {"ball/earth/earth-solid.sol", "ball/earth/shine.png", "ball/lava/lava.png"});
  EXPECT_EQ(h.Names(), (std::set<std::string>{"ball/lava/lava-solid.sol", "ball/lava/shine.png"}));
  EXPECT_EQ(h.found.at("ball/lava/lava-solid.sol"), HarvestMethod::kCousin);
}

// The ending "-inner.sol" is added to the stem "shine" of the known shine.png, and to "atom",
// which is the folder's name and no known file's stem.
TEST(HarvestMethods, AWrittenEndingFollowsKnownStemsAndTheFoldersOwnName) {
  const Harvested h({{"main.txt", "load(name .. \"-inner.sol\")\n"},
                     {"ball/atom/atom-inner.sol", "x"},
                     {"ball/atom/shine-inner.sol", "x"},
                     {"ball/atom/shine.png", kPng}},
                    {"main.txt", "ball/atom/shine.png"});
  EXPECT_EQ(h.Names(), (std::set<std::string>{"ball/atom/atom-inner.sol", "ball/atom/shine-inner.sol"}));
  EXPECT_EQ(h.found.at("ball/atom/atom-inner.sol"), HarvestMethod::kAffix);
}

// The words by place are {rock, tree} and {big, small}; the two known names use two of the four
// pairs, and the harvest has to find the other two.
TEST(HarvestMethods, AWordOfAFoldersNamesStandsInAnothersPlace) {
  const Harvested h({{"gfx/tree-big.png", kPng}, {"gfx/rock-small.png", kPng}, {"gfx/tree-small.png", kPng},
                     {"gfx/rock-big.png", kPng}},
                    {"gfx/tree-big.png", "gfx/rock-small.png"});
  EXPECT_EQ(h.Names(), (std::set<std::string>{"gfx/tree-small.png", "gfx/rock-big.png"}));
  EXPECT_EQ(h.found.at("gfx/tree-small.png"), HarvestMethod::kShape);
}

// The tokens "plant4" and "fern" carry neither folder nor extension: the folder is that of
// theme.cfg, the .png comes from sky.png beside it.
TEST(HarvestMethods, TheTokensOfATextEntryAreNamesInItsFolder) {
  const Harvested h({{"themes/forest/theme.cfg", "plants = plant4 fern\n"},
                     {"themes/forest/plant4.png", kPng},
                     {"themes/forest/fern.png", kPng},
                     {"themes/forest/sky.png", kPng}},
                    {"themes/forest/theme.cfg", "themes/forest/sky.png"});
  EXPECT_EQ(h.Names(), (std::set<std::string>{"themes/forest/plant4.png", "themes/forest/fern.png"}));
  EXPECT_EQ(h.found.at("themes/forest/fern.png"), HarvestMethod::kStem);
}

// No content mentions the two words. Each is found in one folder only, with the extension the
// known name there teaches: .map in maps, .ogg in music.
TEST(HarvestMethods, WordsGivenAreNamesInEveryKnownFolder) {
  HarvestOptions options;
  options.words = {"secret", "bonus"};
  const Harvested h({{"maps/secret.map", "x"}, {"maps/start.map", "x"}, {"music/bonus.ogg", "OggS"},
                     {"music/title.ogg", "OggS"}},
                    {"maps/start.map", "music/title.ogg"}, options);
  EXPECT_EQ(h.Names(), (std::set<std::string>{"maps/secret.map", "music/bonus.ogg"}));
}

TEST(HarvestMethods, TheStringsOfOtherFilesAreFoundButTheyAreNoEntries) {
  // The literal is split after \x7F because a hex escape takes every hex digit that follows, and
  // the E of ELF is one.
  const std::string program = "\x7F" "ELF\0\0sounds/secret.wav\0%s/ui/menu\0"s;
  size_t at = 0;
  HarvestOptions options;
  // The reader hands out the next bytes on each call and returns 0 at the end. It holds `at` and
  // `program` by reference, which is sound because the harvest runs inside the constructor of `h`,
  // while both are still alive.
  options.sources.push_back({"game.exe", program.size(), [&](char* buffer, size_t n) {
    const size_t k = std::min(n, program.size() - at);
    std::copy_n(program.data() + at, k, buffer);
    at += k;
    return k;
  }});
  const Harvested h({{"sounds/secret.wav", "RIFF\0\0\0\0WAVE"s}, {"sounds/other.wav", "RIFF\0\0\0\0WAVE"s}},
                    {}, options);
  EXPECT_EQ(h.found, (std::map<std::string, HarvestMethod>{{"sounds/secret.wav", HarvestMethod::kVerbatim}}));
  // Both .wav entries count as unknown, since no name was given, even though one of them is found;
  // game.exe is a source of strings and adds nothing to the count.
  EXPECT_EQ(h.result.unknown_entries, 2u);
  EXPECT_TRUE(h.result.unreadable.empty());
}

// CON is a reserved device name on Windows and ':' cannot stand in a file name there. Both names
// are in the archive and match by hash, so they are refused for their form and not for lack of an
// entry.
TEST(NameGuess, TakesNoNameThatUnpackingWouldRefuse) {
  ArchiveBuilder builder;
  for (const char* n : {"docs/CON.txt", "docs/ok.txt", "docs/a:b.txt", "readme.txt"}) builder.AddStored(HashName(n), "text\n");
  const MemorySource source(builder.Bytes());
  const RecordTable table = ReadRecordTable(source);
  NameGuess guess({{source, table}}, NameBase({"readme.txt"}), {"CON", "ok", "a:b"}, 2);
  EXPECT_EQ(guess.Plan("docs/{word}.txt").candidates, 6u) << "the three words; readme, readme.txt and txt";
  const GuessResult r = guess.Run();
  // An ASSERT, because the next line reads found[0] and an empty result must stop the test first.
  ASSERT_EQ(r.found.size(), 1u);
  EXPECT_EQ(r.found[0].name, "docs/ok.txt");
  EXPECT_EQ(r.refused_unsafe, 2u);
  EXPECT_TRUE(r.doubtful.empty());
}

}  // namespace
}  // namespace zond
