/*
 * Checks the choice of access keys on a table of captions, and the disabling guard on a real form
 * whose menu command is sent as a window message.
 */
#include "app/ui/main_menu.h"

#include <gtest/gtest.h>

#include "app/ui/application.h"

namespace zond::ui {
namespace {

TEST(WithAccessKeys, TakesTheFirstFreeLetterOrDigitOfEachCaption) {
  const struct {
    std::vector<std::string> captions;
    std::vector<std::string> shown;
  } kCases[] = {
      {{"File", "Tools", "Help"}, {"&File", "&Tools", "&Help"}},
      {{"Open", "-", "Exit"}, {"&Open", "-", "&Exit"}},
      {{"Reload Base"}, {"&Reload Base"}},
      {{"File", "Find", "Fix"}, {"&File", "F&ind", "Fi&x"}},
      {{"open", "Other"}, {"&open", "O&ther"}},          // case does not make a second key
      {{"2 files", "...", "-", "x2"}, {"&2 files", "...", "-", "&x2"}},
      {{"ab", "ba", "ab"}, {"&ab", "&ba", "ab"}},         // nothing left: no key
  };
  // The first caption names the failing case in the output.
  for (const auto& c : kCases) {
    EXPECT_EQ(WithAccessKeys(c.captions), c.shown) << c.captions.front();
  }
}

class DemoForm : public Form {
 public:
  using Form::Form;
  void BuildFromLayout() override {
    CreateFromLayout({.class_name = "ZondMenuTest", .caption = "menu", .client_width = 200, .client_height = 100});
    menu.Create(*this, {{&file, {&open}}});
    // The handler may be set after Create, since Click looks it up when the command arrives.
    open.on_click = [this](MenuItem&) { ++clicks; };
  }
  // Declared before the items, so destroyed after them; its destructor touches only the menu
  // handle, not the item pointers.
  MainMenu menu;
  MenuItem file{"File"}, open{"Open"};
  int clicks = 0;
};

TEST(MainMenu, ADisabledItemRunsNoHandlerUntilItsGuardEnds) {
  Application app;
  DemoForm* form = nullptr;
  app.CreateForm(form);
  // A zero high word and a zero lParam mark a menu command. SendMessageA returns after the message
  // is handled, so `clicks` can be checked straight away.
  const auto choose = [&] { SendMessageA(form->hwnd(), WM_COMMAND, MAKEWPARAM(form->open.id(), 0), 0); };
  {
    DisabledWhile guard(form->open);
    EXPECT_FALSE(form->open.Enabled());
    choose();
    EXPECT_EQ(form->clicks, 0);
  }
  EXPECT_TRUE(form->open.Enabled());
  choose();
  EXPECT_EQ(form->clicks, 1);
}

}  // namespace
}  // namespace zond::ui
