#include "namebase/split_lines.h"

#include <gtest/gtest.h>

#include "namebase/name_base.h"

namespace zond {
namespace {

using Lines = std::vector<std::string>;
using namespace std::string_literals;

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
