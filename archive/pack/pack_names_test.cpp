/*
 * Checks the name rules through tables of names and expected messages, then the filtering of an
 * input list and the quoting used in messages. Names that pack are listed beside the refused ones,
 * so a rule that becomes too strict fails as well.
 */
#include "archive/pack/pack_names.h"

#include <gtest/gtest.h>

namespace zond {
namespace {

using namespace std::string_literals;

// Real names from /usr/lib/systemd and /usr/share/man among them.
TEST(PackNameProblem, RefusesWhatUnpackCouldNotGiveBackExactly) {
  const struct {
    // A std::string, because the case with a NUL byte would be cut short as a C string; its
    // literal has the s suffix for the same reason. Literals split after "\xBF" keep the hex
    // escape from swallowing a following hex digit, such as the f of "first".
    std::string name;
    const char* problem_start;  // "" when the name packs
  } cases[] = {
      {"system-systemd\\x2dcryptsetup.slice", "it holds '\\'"},
      {"man3/Dpkg::Changelog.3perl.gz", "unpack would refuse it (Unsafe file name \"man3/Dpkg::Changelog.3perl.gz\")"},
      {"two\nlines.txt", "it holds a line break"},
      {"carriage\rreturn", "it holds a line break"},
      {"nul\0byte"s, "it holds a NUL byte"},
      {"\xEF\xBB\xBF" "first.txt", "it starts with a UTF-8 byte-order mark"},
      {"logs/CON.txt", "unpack would refuse it"},
      {"lpt1", "unpack would refuse it"},
      {"a/.. ./b", "unpack would refuse it"},
      // What the Windows programs cannot write, or would write under another name.
      {"what?.txt", "it holds '?', which no Windows file name holds"},
      {"a/star*", "it holds '*'"},
      {"say\"hi\"", "it holds '\"'"},
      {"a<b>c|d", "it holds '<'"},
      {"tab\tname", "it holds a control byte, \"\\x09\", which no Windows file name holds"},
      {"dot.", "a part of it ends in a dot or a blank, which the Windows programs drop"},
      {"sp ", "a part of it ends in a dot or a blank"},
      {"dir./f.txt", "a part of it ends in a dot or a blank"},
      {"dir /f.txt", "a part of it ends in a dot or a blank"},
      {"./x.txt", ""},
      {"a/./b.txt", ""},
      {".hidden/x", ""},
      {"plain/name.txt", ""},
      {"caf\xC3\xA9/\xEF\xBB\xBF" "inner.txt", ""},  // a mark inside a name stays
      {"with space/and.dots..txt", ""},
      {"__Unknown/00C0FFEE", ""},
  };
  for (const auto& c : cases) {
    const std::string problem = PackNameProblem(c.name);
    // An empty expectation needs an exact match, since every string starts with "" and the prefix
    // test would pass for any problem.
    if (*c.problem_start == '\0') {
      EXPECT_EQ(problem, "") << QuotedName(c.name);
    } else {
      EXPECT_EQ(problem.rfind(c.problem_start, 0), 0u) << QuotedName(c.name) << ": " << problem;
    }
  }
}

TEST(TakeUnpackableNames, TakesOutTheRefusedAndKeepsTheOrderOfTheRest) {
  std::vector<PackInput> inputs;
  for (const char* name : {"a.txt", "b\\c", "d.txt", "e:f", "g.txt"}) inputs.push_back(MakePackInput(name, name));
  const std::vector<RefusedName> refused = TakeUnpackableNames(inputs);
  ASSERT_EQ(refused.size(), 2u);
  // Refusals come out in input order, so the indexes are fixed.
  EXPECT_EQ(refused[0].name, "b\\c");
  EXPECT_EQ(refused[1].name, "e:f");
  ASSERT_EQ(inputs.size(), 3u);
  // Joining the names checks content and order in one comparison.
  EXPECT_EQ(inputs[0].name + inputs[1].name + inputs[2].name, "a.txtd.txtg.txt");
}

TEST(QuotedName, StaysOnOneLine) {
  EXPECT_EQ(QuotedName("a\nb\rc"), "\"a\\nb\\rc\"");
  EXPECT_EQ(QuotedName("x\\y\"z"), "\"x\\\\y\\\"z\"");
  // The tab and the byte 0x01 have no short form here, so both become two-digit hex.
  EXPECT_EQ(QuotedName("t\tu\x01"), "\"t\\x09u\\x01\"");
  EXPECT_EQ(QuotedName("caf\xC3\xA9"), "\"caf\xC3\xA9\"");
}

}  // namespace
}  // namespace zond
