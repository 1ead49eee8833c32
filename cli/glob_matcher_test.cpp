/*
 * Pins down which entry names a glob pattern matches, and which names a filter of include and
 * exclude patterns lets through. The patterns run through one table of pattern, name and expected
 * answer. The filter is asked with and without a vector of flags, and both calls must give the
 * same answer; a last test looks at the flags alone. Rows share no state, so one can be added or
 * removed without touching the others.
 */
#include "cli/glob_matcher.h"

#include <gtest/gtest.h>

namespace zond::cli {
namespace {

struct GlobCase {
  const char* pattern;
  const char* name;
  bool matches;
};

// A match must cover the whole name: in "a*b*c" against "axxbyyc" the stars take "xx" and "yy",
// while "axxbyy" fails because nothing is left for the final 'c'. The last row is the spelling
// that lets a name ending in .zond be given to list as a selector instead of an archive.
const GlobCase kGlobCases[] = {
    {"*.ogg", "theme.ogg", true},
    {"*.ogg", "music/theme.ogg", false},       // '*' stays within one folder
    {"music/*", "music/theme.ogg", true},
    {"music/*", "music/sub/theme.ogg", false},
    {"**.ogg", "music/sub/theme.ogg", true},    // '**' crosses folders
    {"music/**", "music/sub/theme.ogg", true},
    {"**/theme.ogg", "theme.ogg", true},        // "**/" may stand for no folder
    {"music/**/theme.ogg", "music/theme.ogg", true},
    {"music/**/theme.ogg", "music/a/b/theme.ogg", true},
    {"?.txt", "a.txt", true},
    {"?.txt", "ab.txt", false},
    {"a?b", "a/b", false},                     // '?' never matches the separator
    {"Theme.ogg", "theme.ogg", false},         // case matters
    {"__Unknown/*", "__Unknown/0000ABCD", true},
    {"*", "", true},
    {"", "", true},
    {"", "a", false},
    {"a*b*c", "axxbyyc", true},
    {"a*b*c", "axxbyy", false},
    {"[abc].txt", "b.txt", true},              // classes
    {"[abc].txt", "d.txt", false},
    {"[a-c]x", "cx", true},
    {"[a-c]x", "Cx", false},
    {"[!a-c]x", "dx", true},
    {"[!a-c]x", "ax", false},
    {"[^a]x", "bx", true},
    {"[]]x", "]x", true},                      // ']' first is listed
    {"[!]]x", "]x", false},
    {"[a-]x", "-x", true},                     // '-' last is listed
    {"a[/]b", "a/b", false},                   // a class never matches the separator
    {"a[!x]b", "a/b", false},
    {"[ab", "[ab", true},                      // no ']': an ordinary '['
    {"[ab", "a", false},
    {"**/[0-9][0-9].ogg", "music/07.ogg", true},
    {"\xE9[\xE0-\xEF]", "\xE9\xE9", true},     // byte values above 127
    {"theme.zon[d]", "theme.zond", true},
};

TEST(GlobMatches, Table) {
  for (const GlobCase& c : kGlobCases) {
    EXPECT_EQ(GlobMatches(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
  }
}

struct FilterCase {
  // With no includes every name is a candidate, and only the excludes can drop it.
  std::vector<std::string> includes;
  std::vector<std::string> excludes;
  const char* name;
  bool selected;
};

TEST(EntryFilter, IncludesThenExcludes) {
  const FilterCase cases[] = {
      {{}, {}, "any/thing", true},
      {{"*.txt"}, {}, "a.txt", true},
      {{"*.txt"}, {}, "a.ogg", false},
      {{"*.txt", "*.ogg"}, {}, "a.ogg", true},  // any include will do
      {{}, {"**.tmp"}, "x/y.tmp", false},
      {{"**"}, {"secret/**"}, "secret/key", false},
      {{"**"}, {"secret/**"}, "public/key", true},
  };
  for (const FilterCase& c : cases) {
    const EntryFilter filter(c.includes, c.excludes);
    EXPECT_EQ(filter.Selects(c.name), c.selected) << c.name;
    // One flag for each include, sized before the call; it is empty when the row has no includes.
    std::vector<bool> matched(c.includes.size());
    EXPECT_EQ(filter.Selects(c.name, matched), c.selected) << c.name;
  }
}

// Every include that the name matches is flagged, also one whose entry an exclude drops.
TEST(EntryFilter, FlagsTheIncludesThatMatch) {
  // The name a.txt meets the first two includes and the exclude, so its row shows that matching
  // goes on after the first include that fits.
  const EntryFilter filter({"*.txt", "a.*", "b/**"}, {"a.txt"});
  const struct {
    const char* name;
    std::vector<bool> matched;
  } cases[] = {
      {"a.txt", {true, true, false}},
      {"a.ogg", {false, true, false}},
      {"b/c.txt", {false, false, true}},
      {"c.ogg", {false, false, false}},
  };
  for (const auto& c : cases) {
    // Fresh for each name, so that a flag set by an earlier name cannot hide one that was missed.
    std::vector<bool> matched(3);
    filter.Selects(c.name, matched);
    EXPECT_EQ(matched, c.matched) << c.name;
  }
}

}  // namespace
}  // namespace zond::cli
