#include "cli/similar_words.h"

#include <gtest/gtest.h>

namespace zond::cli {
namespace {

using Words = std::vector<std::string>;

TEST(SimilarWords, TheNearestWithinTwoEdits) {
  const Words commands = {"list", "unpack", "hash", "pack", "verify", "names"};
  const struct {
    const char* typed;
    Words similar;
  } cases[] = {
      {"lsit", {"list"}},            // two neighbours swapped
      {"unpak", {"unpack"}},         // a letter dropped
      {"verifyy", {"verify"}},       // a letter added
      {"nemes", {"names"}},          // a letter changed
      {"LIST", {"list"}},            // case ignored
      {"hacs", {"hash", "pack"}},    // as near as each other: both, in the table's order
      {"unpac", {"unpack"}},         // one edit beats two ("pack")
      {"vrfy", {"verify"}},
      {"frobnicate", {}},            // like none of them
      {"ls", {}},                    // two edits, but only two letters typed
      {"x", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SimilarWords(c.typed, commands), c.similar) << c.typed;
}

}  // namespace
}  // namespace zond::cli
