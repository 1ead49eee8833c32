/*
 * Runs byte strings through a PathScanner and compares the reported paths, in order, with the
 * expected ones. The Found helper cuts the data into pieces of a chosen size, feeds them and calls
 * Finish, so the same content can be checked whole and split at many places. Further tests cover
 * UTF-16LE text, Reset between two contents and the length limit.
 */
#include "archive/names/path_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zond {
namespace {

using namespace std::string_literals;

// Gives each ASCII character a zero byte after it, its UTF-16LE form.
std::string Utf16(const std::string& ascii) {
  std::string s;
  for (char c : ascii) s += std::string(1, c) + '\0';
  return s;
}

// The strings found, fed in pieces of `piece` bytes.
std::vector<std::string> Found(const std::string& data, size_t piece = 1 << 20) {
  std::vector<std::string> found;
  PathScanner scanner([&found](const FoundPath& f) {
    // Writes the anchoring into the string, '/' for a rooted path and one '^' for each "../", so
    // "../sounds/x.ogg" is expected as "^sounds/x.ogg". The name is copied because its view points
    // into buffers that change after the callback.
    found.push_back(std::string(f.rooted ? "/" : "") + std::string(f.up, '^') + std::string(f.name));
  });
  for (size_t at = 0; at < data.size(); at += piece)
    scanner.Feed(data.data() + at, std::min(piece, data.size() - at));
  // Without this call a run that touches the end of the data, or the last UTF-16LE run, would not
  // be reported.
  scanner.Finish();
  return found;
}

TEST(PathScanner, TakesPathLikeRunsAndCutsAtQuotesAndWhitespace) {
  // "3.14" fails for want of a letter, "v2.0" because its extension has none, and "a.b" just
  // reaches the minimum of three characters. The s suffix keeps the bytes after the first NUL in
  // the literal.
  const struct {
    std::string data;
    std::vector<std::string> found;
  } cases[] = {
      {"texture = \"textures/wall.dds\";", {"textures/wall.dds"}},
      {"load('scripts\\ai\\boss.lua')", {"scripts\\ai\\boss.lua"}},
      {"see readme.txt.", {"readme.txt"}},
      {"./maps/one.map ../sounds/x.ogg /abs/y.png .\\ui\\z.xml", {"maps/one.map", "^sounds/x.ogg", "/abs/y.png", "ui\\z.xml"}},
      {"folder/sub and/or", {"folder/sub", "and/or"}},
      {"x=1.5 v2.0 3.14 ab a.b", {"a.b"}},      // numbers and too short are not paths
      {"tex:stone.dds|wood.png", {"stone.dds", "wood.png"}},
      {"textures/", {}},                        // a folder alone
      {"name.toolongext", {}},
      {"\x01\x02models/ship.mdl\0\0\x7F"s, {"models/ship.mdl"}},
      {"<a href=\"x\">ui/menu.xml</a>", {"ui/menu.xml"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Found(c.data), c.found) << c.data;
}

TEST(PathScanner, Utf16LeAtEitherAlignment) {
  const std::string wide = Utf16("sounds/boom.wav");
  // The text starts at offset 2 here and at offset 1 in the next check, so each of the two wide
  // runs is used.
  EXPECT_EQ(Found("\x01\x02" + wide + "\x03\x04"s), (std::vector<std::string>{"sounds/boom.wav"}));
  EXPECT_EQ(Found("\x01" + wide + "\x03\x04"s), (std::vector<std::string>{"sounds/boom.wav"}));
  EXPECT_EQ(Found("\"\0" + Utf16("a/b.txt") + "\"\0"s), (std::vector<std::string>{"a/b.txt"}));
}

TEST(PathScanner, StringsAcrossPieceBoundariesAreFoundWhole) {
  const std::string data = "junk \"textures/hd/wall_0001.dds\" junk " + Utf16("ui/fonts/main.fnt") + "\x05"s;
  const std::vector<std::string> whole = Found(data);
  // The result in one piece must be right first, since it is the yardstick for the split runs
  // below.
  ASSERT_EQ(whole, (std::vector<std::string>{"textures/hd/wall_0001.dds", "ui/fonts/main.fnt"}));
  // Pieces of one byte part each wide character from its zero byte, so the scanner must remember
  // the previous byte.
  for (size_t piece : {1, 2, 3, 7, 16}) EXPECT_EQ(Found(data, piece), whole) << piece;
}

TEST(PathScanner, ResetForgetsTheRunsInProgress) {
  // Without Reset the halves would join as "textures/wall.dds" and "ui/ab.dds". In the second case
  // the position must restart too, as the new text begins at offset 0 after nine earlier bytes.
  const struct {
    std::string before, after;
    std::vector<std::string> found;
  } cases[] = {
      {"see textures/wa", "ll.dds and b.txt ", {"ll.dds", "b.txt"}},      // ASCII
      {"\x01" + Utf16("ui/a"), Utf16("b.dds") + "\x01\x01", {"b.dds"}},  // UTF-16LE
  };
  for (const auto& c : cases) {
    std::vector<std::string> found;
    PathScanner scanner([&found](const FoundPath& f) { found.emplace_back(f.name); });
    scanner.Feed(c.before.data(), c.before.size());
    scanner.Reset();
    scanner.Feed(c.after.data(), c.after.size());
    scanner.Finish();
    EXPECT_EQ(found, c.found) << c.after;
  }
}

TEST(PathScanner, OverlongRunsAreDropped) {
  // With ".txt" this is exactly kMaxPathLength, 256 + 4 = 260, the longest name accepted.
  const std::string longest(kMaxPathLength - 4, 'a');
  EXPECT_EQ(Found(" " + longest + ".txt "), (std::vector<std::string>{longest + ".txt"}));
  EXPECT_EQ(Found(" " + std::string(5000, 'a') + ".txt "), (std::vector<std::string>{}));
}

}  // namespace
}  // namespace zond
