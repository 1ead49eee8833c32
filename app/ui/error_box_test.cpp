#include "app/ui/error_box.h"

#include <gtest/gtest.h>

#include "app/testing/dialog_catcher.h"

namespace zond::ui {
namespace {

// A full stop is added only when the last character's code is above that of '.'.
TEST(ErrorBoxText, AddsAFullStopOnlyAfterCharactersAboveIt) {
  const struct {
    const char* message;
    const char* shown;
  } kCases[] = {
      {"", ""},
      {"Data error", "Data error."},
      {"Stream read error", "Stream read error."},
      {"Invalid ZOND archive!", "Invalid ZOND archive!"},
      {"ends in a full stop.", "ends in a full stop."},
      {"(closed)", "(closed)"},
      {"a list,", "a list,"},
      {"a blank ", "a blank "},
      {"a dash-", "a dash-"},        // 0x2D, just below
      {"a slash/", "a slash/."},     // 0x2F, just above
      {"number 7", "number 7."},
      {"quoted \"x\"", "quoted \"x\""},  // 0x22, below
      {"a <tag>", "a <tag>."},
      {"\xC0\xC1", "\xC0\xC1."},     // 8-bit characters count as above
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
  }
}

TEST(ShowErrorBox, ShowsTheTextWithTheTitleTheErrorIconAndOneButton) {
  zond::testing::DialogCatcher catcher;
  ShowErrorBox(nullptr, "Halvorn ZOND Unpacker", "Data error");
  ASSERT_EQ(catcher.boxes().size(), 1u);
  EXPECT_EQ(catcher.boxes()[0].text, "Data error.");
  EXPECT_EQ(catcher.boxes()[0].caption, "Halvorn ZOND Unpacker");
  EXPECT_EQ(catcher.boxes()[0].icon, static_cast<UINT>(MB_ICONERROR));
  EXPECT_EQ(catcher.boxes()[0].buttons, 1);
  EXPECT_EQ(catcher.boxes()[0].owner, nullptr);
}

}  // namespace
}  // namespace zond::ui
