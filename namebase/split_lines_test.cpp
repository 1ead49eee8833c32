#include <gtest/gtest.h>

#include "namebase/split_lines.h"

namespace zond {
namespace {

using Lines = std::vector<std::string>;

TEST(SplitLines, FollowsTheLineBreakRules) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    Lines lines;
  } const cases[] = {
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
  for (const Case& c : cases) EXPECT_EQ(SplitLines(c.bytes), c.lines) << "bytes: " << c.bytes;
}

}  // namespace
}  // namespace zond
