#include "cli/progress_bar.h"

#include <gtest/gtest.h>

#include <sstream>


namespace zond::cli {
namespace {

// A run of 13,630 entries, far into it: the longest line of all.
const ProgressFigures kBusy = {6815, 13630, 3ull << 30, 6ull << 30};

TEST(ProgressBar, TheLineFitsEveryWidthAndDropsTheLeastNeededFirst) {
  const std::string full =
      "[############------------]  50%  6815/13630 entries  3.0 GiB / 6.0 GiB  1.5 GiB/s";
  const struct {
    int columns;
    bool bar;
    const char* ends_with;  // the last part kept
  } cases[] = {
      {200, true, full.c_str()},
      {static_cast<int>(full.size()) + 1, true, full.c_str()},
      {80, true, "  1.5 GiB/s"},           // the bar narrows first
      {70, true, "  1.5 GiB/s"},
      {60, true, "3.0 GiB / 6.0 GiB"},     // then the rate goes
      {40, true, "6815/13630 entries"},    // then the bytes
      {20, true, "]  50%"},                // then the count
      {14, false, " 50%"},                 // then the bar
      {3, false, " 5"},
      {1, false, ""},
      {0, false, ""},
  };
  for (const auto& c : cases) {
    const std::string line = ProgressBar::Line(kBusy, "entries", 2.0, c.columns);
    EXPECT_LE(line.size(), static_cast<size_t>(std::max(c.columns - 1, 0))) << c.columns;
    EXPECT_EQ(line.rfind("[", 0) == 0, c.bar) << c.columns << ": " << line;
    EXPECT_TRUE(line.ends_with(c.ends_with)) << c.columns << ": " << line;
    if (c.bar) {
      EXPECT_GE(line.find(']'), 9u) << "a bar of at least 8 cells: " << line;
    }
  }
}

// Sizes as `list -l` gives them: a figure that rounds up to 1024 of a unit is 1.0 of the next.
TEST(ProgressBar, SizesRoundIntoTheNextUnitAsTheListDoes) {
  const std::string line = ProgressBar::Line({1, 2, (1u << 20) - 1, 3ull << 40}, "files", 1.0, 200);
  EXPECT_TRUE(line.ends_with("  1.0 MiB / 3.0 TiB  1.0 MiB/s")) << line;
  EXPECT_TRUE(ProgressBar::Line({0, 1, 0, 5ull << 50}, "files", 1.0, 200).ends_with("  0 B / 5.0 PiB  0 B/s"));
}

TEST(ProgressBar, ShareIsByBytesThenByItems) {
  EXPECT_EQ(ProgressBar::Line({1, 4, 0, 0}, "files", 1.0, 80).substr(0, 32),
            "[######------------------]  25% ");
  EXPECT_EQ(ProgressBar::Line({3, 4, 10, 100}, "files", 1.0, 80).substr(0, 32),
            "[##----------------------]  10% ");
  EXPECT_EQ(ProgressBar::Line({0, 0, 0, 0}, "files", 1.0, 80).substr(0, 31),
            "[########################] 100%");
}

// Each redraw fits the width the terminal has at that moment, blanks included.
TEST(ProgressBar, RedrawsFitTheTerminalAsItChanges) {
  std::ostringstream err;
  int columns = 120;
  ProgressBar bar(err, "entries", [&columns] { return columns; });
  for (int width : {120, 40, 90, 30, 20}) {
    columns = width;
    err.str("");
    bar.Update(kBusy);
    const std::string drawn = err.str();
    ASSERT_EQ(drawn.front(), '\r');
    EXPECT_LE(drawn.size() - 1, static_cast<size_t>(width - 1)) << width << ": " << drawn;
    EXPECT_EQ(drawn.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace zond::cli
