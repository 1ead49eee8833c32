/*
 * Runs one table of argument lists through SplitArchiveArguments and compares both resulting
 * lists, so order within a list counts as well as membership.
 */
#include "cli/archive_arguments.h"

#include <gtest/gtest.h>

namespace zond::cli {
namespace {

TEST(SplitArchiveArguments, FirstIsAnArchiveThenByTheExtension) {
  using Words = std::vector<std::string>;
  // A bare ".zond" is an archive because a word exactly as long as the extension passes the length
  // check; "x.zondx" is a selector because its last five characters are "zondx".
  const struct {
    Words arguments;
    Words archives;
    Words selectors;
  } cases[] = {
      {{"a.zond"}, {"a.zond"}, {}},
      {{"data.bin"}, {"data.bin"}, {}},                       // the first, whatever its name
      {{"a.zond", "b.ZOND", "c.Zond"}, {"a.zond", "b.ZOND", "c.Zond"}, {}},
      {{"a.zond", "readme.txt", "b.zond", "#0000ABCD"}, {"a.zond", "b.zond"},
       {"readme.txt", "#0000ABCD"}},
      {{"a.zond", "inner.zon[d]"}, {"a.zond"}, {"inner.zon[d]"}},  // an entry named *.zond
      {{"a.zond", ".zond"}, {"a.zond", ".zond"}, {}},
      {{"a.zond", "zond", "x.zondx"}, {"a.zond"}, {"zond", "x.zondx"}},
      {{}, {}, {}},
  };
  for (const auto& c : cases) {
    const ArchiveArguments split = SplitArchiveArguments(c.arguments);
    // The empty case needs its own label, since back() on an empty vector is undefined.
    const std::string label = c.arguments.empty() ? "(none)" : c.arguments.back();
    EXPECT_EQ(split.archives, c.archives) << label;
    EXPECT_EQ(split.selectors, c.selectors) << label;
  }
}

}  // namespace
}  // namespace zond::cli
