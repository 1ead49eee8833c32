// The main menu of a form, built from a table of items: each bar item with the items of its
// drop-down menu. Captions carry no access-key marks; every menu gives its items distinct
// access keys itself, the first letter or digit of each caption that no earlier item of the
// same menu has taken ("-" is a separator and takes none). No shortcut keys.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace zond::ui {

class Form;

class MenuItem {
 public:
  explicit MenuItem(std::string caption) : caption_(std::move(caption)) {}
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  const std::string& caption() const { return caption_; }
  bool IsSeparator() const { return caption_ == "-"; }
  UINT id() const { return id_; }
  bool Enabled() const;
  void SetEnabled(bool enabled);

  std::function<void(MenuItem& sender)> on_click;

 private:
  friend class MainMenu;
  std::string caption_;
  std::string shown_caption_;  // with '&' before the access key
  UINT id_ = 0;
  HMENU owner_ = nullptr;
};

// Keeps an item disabled for the life of the guard (a command that must not run twice at once).
class DisabledWhile {
 public:
  explicit DisabledWhile(MenuItem& item) : item_(item) { item_.SetEnabled(false); }
  ~DisabledWhile() { item_.SetEnabled(true); }
  DisabledWhile(const DisabledWhile&) = delete;
  DisabledWhile& operator=(const DisabledWhile&) = delete;

 private:
  MenuItem& item_;
};

struct MenuColumn {
  MenuItem* item;                  // on the menu bar
  std::vector<MenuItem*> entries;  // its drop-down menu, top to bottom
};

// The captions with '&' inserted before each one's access key (see the file comment).
std::vector<std::string> WithAccessKeys(const std::vector<std::string>& captions);

class MainMenu {
 public:
  MainMenu() = default;
  MainMenu(const MainMenu&) = delete;
  MainMenu& operator=(const MainMenu&) = delete;
  ~MainMenu();

  // Builds the menus and makes them the form's menu bar.
  void Create(Form& form, const std::vector<MenuColumn>& columns);
  HMENU handle() const { return bar_; }
  // Runs the click handler of the item with this command id, if it is enabled.
  void Click(UINT id);

 private:
  HMENU BuildPopup(const std::vector<MenuItem*>& entries);

  HMENU bar_ = nullptr;
  std::vector<MenuItem*> items_;
  UINT next_id_ = 100;
};

}  // namespace zond::ui
