/*
 * Tests reading, checking, merging and writing on small lists built in the code. The cases of two
 * texts with one hash use a pair found by search, so they do not depend on particular hash values.
 * Only the writing test touches the disk, inside a test folder.
 */
#include "namebase/name_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "namebase/hash_name.h"
#include "platform/failure.h"
#include "platform/testing/test_folder.h"

namespace zond {
namespace {

// Two different texts with one hash: brute force over a small family, found once.
std::pair<std::string, std::string> CollidingPair() {
  static const std::pair<std::string, std::string> pair = [] {
    std::unordered_map<uint32_t, std::string> seen;
    for (uint32_t i = 0;; ++i) {
      std::string name = "c" + std::to_string(i);
      // Each i gives a different name, so a failed emplace means two texts share a hash; `it` then
      // points at the earlier one.
      auto [it, fresh] = seen.emplace(HashName(name), name);
      if (!fresh) return std::make_pair(it->second, name);
    }
  }();
  return pair;
}

TEST(NameListLines, ByteOrderMarkAndLineBreaks) {
  bool mark = false;
  // The literal is cut before the a because a hex escape would otherwise swallow it as another
  // digit.
  EXPECT_EQ(NameListLines("\xEF\xBB\xBF" "a\r\nb\rc\n\nd", &mark),
            (std::vector<std::string>{"a", "b", "c", "", "d"}));
  EXPECT_TRUE(mark);
  // The first call left mark true, so false afterwards shows that the flag is set on each call,
  // not just raised.
  EXPECT_EQ(NameListLines("a\xEF\xBB\xBF\n", &mark), (std::vector<std::string>{"a\xEF\xBB\xBF"}));
  EXPECT_FALSE(mark) << "only at the very start";
}

TEST(CheckNameList, CountsEveryKindOfLine) {
  const auto [first, second] = CollidingPair();
  const std::vector<std::string> lines = {"a.txt", "", "b.txt", "a.txt", first, "nothing.txt",
                                          second, "c.txt", ""};
  // Archive 1 holds a, b and the colliding hash; archive 2 holds a and an entry no line names.
  const std::vector<std::vector<uint32_t>> archives = {
      {HashName("a.txt"), HashName("b.txt"), HashName(first), HashName("a.txt")},
      {HashName("a.txt"), 0x12345678}};
  const NameListCheck c = CheckNameList(lines, archives);
  EXPECT_EQ(c.lines, 9u);
  EXPECT_EQ(c.empty, 2u);
  EXPECT_EQ(c.duplicate, 1u);
  // The colliding pair counts as two texts; the repeated a.txt adds nothing, being the same text.
  EXPECT_EQ(c.colliding, 2u);
  EXPECT_EQ(c.naming, 3u);  // a (in both), b, first
  // b.txt and the first of the pair are in one archive each, a.txt is in both: two lines at index
  // 0, one at index 1.
  EXPECT_EQ(c.naming_in, (std::vector<uint64_t>{2, 1}));
  EXPECT_EQ(c.naming_nothing, 4u);  // the repeated a, nothing, second (loses to first), c
  // Entries are records, so the second a.txt in the first archive makes four.
  EXPECT_EQ(c.entries, (std::vector<uint64_t>{4, 2}));
  EXPECT_EQ(c.unnamed, (std::vector<uint64_t>{0, 1}));
  using U = LineUse;
  EXPECT_EQ(c.use, (std::vector<LineUse>{U::kNames, U::kEmpty, U::kNames, U::kDuplicate, U::kNames,
                                          U::kNothing, U::kShadowed, U::kNothing, U::kEmpty}));
}

TEST(MergeNameLists, FirstSeenOrderWithoutRepeatsEmptyLinesOrMarks) {
  // The third list brings nothing new and ends without a break, so its last line is read but
  // dropped as a repeat.
  const std::vector<std::string> lists = {"\xEF\xBB\xBF" "b.txt\r\na.txt\r\n\r\n",
                                          "a.txt\nc.txt\n\xEF\xBB\xBF" "d.txt", "b.txt\rc.txt"};
  EXPECT_EQ(MergeNameLists(lists),
            (std::vector<std::string>{"b.txt", "a.txt", "c.txt", "\xEF\xBB\xBF" "d.txt"}))
      << "a mark inside a file is text";
  const auto [first, second] = CollidingPair();
  EXPECT_EQ(MergeNameLists({first + "\n" + second + "\n" + first + "\n"}),
            (std::vector<std::string>{first, second}))
      << "two texts of one hash are two lines; only their repeats go";
  // c.txt stands in two lists and must still come out once when filtered.
  const uint32_t keep = HashName("c.txt");
  EXPECT_EQ(MergeNameLists(lists, [keep](uint32_t h) { return h == keep; }),
            (std::vector<std::string>{"c.txt"}));
}

TEST(WriteNameList, LfOrCrLfAndAtomic) {
  const testing::TestFolder temp;
  const std::filesystem::path folder(temp.path());
  const std::string path = temp / "out.list";
  // The second round writes over the first round's file, so replacing is covered as well.
  for (bool crlf : {false, true}) {
    WriteNameList(path, {"a", "b/c"}, crlf);
    // Binary mode matters: text mode on Windows would turn CR LF into LF and hide the difference.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), crlf ? "a\r\nb/c\r\n" : "a\nb/c\n");
  }
  EXPECT_THROW(WriteNameList(temp / "missing/x.list", {"a"}, false), Failure);
  // The one entry is out.list, after two finished writes and a failed one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no temporary file left";
}

}  // namespace
}  // namespace zond
