/*
 * Checks the parsing of hash selectors, the choice of entries by hash, name and glob, and the
 * report of selectors that took nothing. The selection cases all run against one small table of
 * entries, and each expected list follows the order of that table.
 */
#include "cli/entry_selection.h"

#include <gtest/gtest.h>

namespace zond::cli {
namespace {

TEST(ParseHashSelector, ExactlyEightHexDigitsAfterTheHash) {
  const struct {
    const char* text;
    std::optional<uint32_t> hash;
  } cases[] = {
      {"#0000ABCD", 0x0000ABCD}, {"#deadBEEF", 0xDEADBEEF}, {"#FFFFFFFF", 0xFFFFFFFF},
      {"#ABCD", std::nullopt},   {"#0000ABCDE", std::nullopt}, {"0000ABCD", std::nullopt},
      {"#0000ABCG", std::nullopt}, {"#", std::nullopt},        {"", std::nullopt},
      {"# 000ABCD", std::nullopt},
  };
  // The text is added to the failure message, since the cases have no names of their own.
  for (const auto& c : cases) EXPECT_EQ(ParseHashSelector(c.text), c.hash) << c.text;
}

struct Entry {
  uint32_t hash;
  const char* name;
};

// The third entry's name spells out its hash, so a hash selector and a name selector can both
// reach it. The two music entries share a folder, which lets the cases tell `*` from `**`.
const Entry kEntries[] = {
    {0x11111111, "music/theme.ogg"},
    {0x22222222, "music/a[1].ogg"},      // a name that reads as a glob
    {0x0000ABCD, "__Unknown/0000ABCD"},
    {0x33333333, "readme.txt"},
};

// Each case gives the selectors, the answer per entry and the selectors left over. For example
// "music/[a-t]*.ogg" takes theme.ogg, as 't' ends the range, and a[1].ogg, as 'a' starts it, but
// not readme.txt.
TEST(EntrySelection, SelectorsAgainstEntries) {
  const struct {
    std::vector<std::string> selectors;
    std::vector<bool> selected;   // per entry of kEntries
    std::vector<std::string> unmatched;
  } cases[] = {
      {{}, {true, true, true, true}, {}},
      {{"readme.txt"}, {false, false, false, true}, {}},
      {{"music/*"}, {true, true, false, false}, {}},
      {{"*"}, {false, false, false, true}, {}},                   // '*' stays in one folder
      {{"**"}, {true, true, true, true}, {}},
      {{"music/a[1].ogg"}, {false, true, false, false}, {}},      // taken literally too
      {{"music/[a-t]*.ogg"}, {true, true, false, false}, {}},
      {{"#0000abcd"}, {false, false, true, false}, {}},
      {{"__Unknown/0000ABCD"}, {false, false, true, false}, {}},
      {{"#11111111", "readme.txt"}, {true, false, false, true}, {}},
      {{"nothing.txt", "readme.txt", "#99999999"}, {false, false, false, true},
       {"nothing.txt", "#99999999"}},
      {{"Readme.txt"}, {false, false, false, false}, {"Readme.txt"}},  // case matters
  };
  for (const auto& c : cases) {
    const EntrySelection selection(c.selectors);
    // Fresh flags for each case, so that no match carries over from the case before.
    std::vector<bool> matched(selection.size());
    std::string label;
    for (const std::string& s : c.selectors) label += s + " ";
    for (size_t i = 0; i < std::size(kEntries); ++i) {
      EXPECT_EQ(selection.Selects(kEntries[i].hash, kEntries[i].name, &matched), c.selected[i])
          << label << "/ " << kEntries[i].name;
      // Without flags Selects may stop at the first match; the answer must be the same as with
      // them.
      EXPECT_EQ(selection.Selects(kEntries[i].hash, kEntries[i].name), c.selected[i]) << label;
    }
    // Only after the whole table has been offered does an unset flag mean that a selector took
    // nothing.
    EXPECT_EQ(selection.Unmatched(matched), c.unmatched) << label;
  }
}

// Flags kept over several archives: a selector is unmatched only when no archive had it.
TEST(EntrySelection, FlagsAccumulateOverRuns) {
  // One flag vector passed to both calls stands for a command reading two archives. The hashes 1
  // and 2 play no part, as neither selector has the hash form.
  const EntrySelection selection({"a.txt", "b.txt"});
  std::vector<bool> matched(selection.size());
  selection.Selects(1, "a.txt", &matched);
  EXPECT_EQ(selection.Unmatched(matched), std::vector<std::string>{"b.txt"});
  selection.Selects(2, "b.txt", &matched);
  EXPECT_TRUE(selection.Unmatched(matched).empty());
}

}  // namespace
}  // namespace zond::cli
