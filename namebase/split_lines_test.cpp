#include "namebase/split_lines.h"

#include <gtest/gtest.h>

#include "namebase/name_base.h"
#include "namebase/testing/utf16_bytes.h"

namespace zond {
namespace {

using Lines = std::vector<std::string>;
using namespace std::string_literals;
using namespace std::string_view_literals;

std::string Utf16(std::u16string_view text, bool big_endian = false) {
  return testing::Utf16Bytes(text, big_endian);
}

const std::string kThemeUtf8 = "\xD0\xBC\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0/\xD1\x82\xD0\xB5\xD0\xBC\xD0\xB0.ogg";
const std::string kReplacement = "\xEF\xBF\xBD";

struct Case {
  std::string bytes;
  Lines lines;
};

const Case kCases[] = {
    {"", {}},
    {"a", {"a"}},
    {"a\n", {"a"}},
    {"a\r", {"a"}},
    {"a\r\n", {"a"}},
    {"a\nb", {"a", "b"}},
    {"a\rb\r\nc\nd", {"a", "b", "c", "d"}},
    {"a\n\rb", {"a", "", "b"}},
    {"a\r\r\nb", {"a", "", "b"}},
    {"a\n\n", {"a", ""}},
    {"\n", {""}},
    {"\r\n\r\n", {"", ""}},
    {"a\n\nb", {"a", "", "b"}},
    {"ab\0cd\nef"s, {"ab"}},
    {"ab\n\0cd"s, {"ab"}},
    {"\0ab"s, {}},
    {"ab\r\0\ncd"s, {"ab"}},
    {"\xEF\xBB\xBF" "a\nb", {"a", "b"}},                 // the byte-order mark is skipped
    {"\xEF\xBB\xBF", {}},
    {"\xEF\xBB\xBF" "\n", {""}},
    {"\xEF\xBB\xBF\xEF\xBB\xBF" "a", {"\xEF\xBB\xBF" "a"}},  // only one, only at the start
    {"a\n\xEF\xBB\xBF" "b", {"a", "\xEF\xBB\xBF" "b"}},
    {"\xEF\xBB" "a", {"\xEF\xBB" "a"}},                 // not a whole mark
    {" a \t\nB/c.TXT", {" a \t", "B/c.TXT"}},
    // UTF-16 (by its mark) is split as its UTF-8 text.
    {Utf16(u"a\r\nb\rc\nd"), {"a", "b", "c", "d"}},
    {Utf16(u"\u043C\u0443\u0437\u044B\u043A\u0430/\u0442\u0435\u043C\u0430.ogg\r\nplain.txt\r\n"), {kThemeUtf8, "plain.txt"}},
    {Utf16(u"\u043C\u0443\u0437\u044B\u043A\u0430/\u0442\u0435\u043C\u0430.ogg\r\nplain.txt", true), {kThemeUtf8, "plain.txt"}},
    {Utf16(u"textures/\u00D6lfass.dds"), {"textures/\xC3\x96lfass.dds"}},
    {Utf16(u"\U0001F600.png"), {"\xF0\x9F\x98\x80.png"}},        // a surrogate pair
    {Utf16(u"\U0001F600.png", true), {"\xF0\x9F\x98\x80.png"}},
    {Utf16(u""), {}},
    {Utf16(u"\n"), {""}},
    {Utf16(u"a\0b\nc"sv), {"a"}},                                 // U+0000 ends the text
    {Utf16(u"\uFEFFa"), {"\xEF\xBB\xBF" "a"}},                    // a second mark stays
    {Utf16(u"\xD800" u"a\n\xDC00"), {kReplacement + "a", kReplacement}},  // lone halves
    {Utf16(u"\xD83D"), {kReplacement}},                           // a pair cut at the end
    {Utf16(u"ab") + "c", {"ab" + kReplacement}},                  // half a code unit
    {"\xFF" "a", {"\xFF" "a"}},                                   // no mark: bytes as they are
    {"\xFE\xFE" "a", {"\xFE\xFE" "a"}},
};

TEST(SplitLines, FollowsTheLineBreakRules) {
  for (const Case& c : kCases) EXPECT_EQ(SplitLines(c.bytes), c.lines) << "bytes: " << c.bytes;
}

// The name base splits its file with the same loop into lines of one buffer.
TEST(NameBase, SplitsAFileAsSplitLinesDoes) {
  for (const Case& c : kCases) {
    const NameBase base = NameBase::FromFileBytes(platform::LargeBytes(c.bytes.begin(), c.bytes.end()));
    Lines lines;
    for (size_t k = 0; k < base.LineCount(); ++k) lines.emplace_back(base.Line(k));
    EXPECT_EQ(lines, c.lines) << "bytes: " << c.bytes;
  }
}

}  // namespace
}  // namespace zond
