/*
 * Builds a form's menu bar and drop-down menus from a table of items, then routes command ids back
 * to their handlers. Create calls BuildPopup for each column, which numbers the entries and
 * records them in `items_`, the list Click searches. The items belong to the caller and are held
 * by pointer, so they must outlive their use here. Whether an item is enabled is stored in the
 * Windows menu itself, so it can be set only after Create.
 */
#include "app/ui/main_menu.h"

#include <cctype>
#include <set>

#include "app/ui/form.h"

namespace zond::ui {

std::vector<std::string> WithAccessKeys(const std::vector<std::string>& captions) {
  std::set<int> taken;
  std::vector<std::string> shown;
  for (const std::string& caption : captions) {
    std::string text = caption;
    if (caption != "-") {
      for (size_t i = 0; i < caption.size(); ++i) {
        // std::isalnum is undefined for negative values, which a plain char can give for UTF-8
        // bytes.
        const auto c = static_cast<unsigned char>(caption[i]);
        if (std::isalnum(c) && taken.insert(std::toupper(c)).second) {
          text.insert(i, "&");
          break;
        }
      }
    }
    shown.push_back(text);
  }
  return shown;
}

namespace {
std::vector<std::string> CaptionsOf(const std::vector<MenuItem*>& items) {
  std::vector<std::string> captions;
  for (const MenuItem* item : items) captions.push_back(item->caption());
  return captions;
}
}  // namespace

// GetMenuState returns all bits set for an item it cannot find, so an item not yet in a menu
// counts as disabled.
bool MenuItem::Enabled() const {
  return (GetMenuState(owner_, id_, MF_BYCOMMAND) & (MF_DISABLED | MF_GRAYED)) == 0;
}

void MenuItem::SetEnabled(bool enabled) {
  EnableMenuItem(owner_, id_, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

MainMenu::~MainMenu() {
  // A menu still attached to a window is destroyed with it.
  if (bar_ != nullptr && IsMenu(bar_)) DestroyMenu(bar_);
}

HMENU MainMenu::BuildPopup(const std::vector<MenuItem*>& entries) {
  HMENU popup = CreatePopupMenu();
  const std::vector<std::string> shown = WithAccessKeys(CaptionsOf(entries));
  for (size_t i = 0; i < entries.size(); ++i) {
    MenuItem& item = *entries[i];
    // Numbering runs on across the drop-down menus, which keeps ids unique for Click: menus of 3
    // and 2 entries get 100 to 102 and 103 to 104. Separators use up a number too.
    item.id_ = next_id_++;
    item.owner_ = popup;
    item.shown_caption_ = shown[i];
    if (item.IsSeparator()) {
      AppendMenuA(popup, MF_SEPARATOR, item.id_, nullptr);
    } else {
      AppendMenuA(popup, MF_STRING, item.id_, item.shown_caption_.c_str());
    }
    items_.push_back(&item);
  }
  return popup;
}

void MainMenu::Create(Form& form, const std::vector<MenuColumn>& columns) {
  bar_ = CreateMenu();
  std::vector<MenuItem*> bar_items;
  for (const MenuColumn& column : columns) bar_items.push_back(column.item);
  const std::vector<std::string> shown = WithAccessKeys(CaptionsOf(bar_items));
  for (size_t i = 0; i < columns.size(); ++i) {
    MenuItem& item = *columns[i].item;
    // The drop-down menu comes first because its handle is needed to append the bar item. Bar
    // items do not enter `items_`, so Click never runs their handlers.
    HMENU popup = BuildPopup(columns[i].entries);
    item.owner_ = bar_;
    item.shown_caption_ = shown[i];
    AppendMenuA(bar_, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup),
                item.shown_caption_.c_str());
    // A bar item is found by the handle of its popup, which MF_BYCOMMAND also accepts.
    item.id_ = static_cast<UINT>(reinterpret_cast<UINT_PTR>(popup));
  }
  form.AttachMenu(*this, bar_);
}

void MainMenu::Click(UINT id) {
  for (MenuItem* item : items_) {
    if (item->id_ == id && !item->IsSeparator() && item->Enabled()) {
      if (item->on_click) item->on_click(*item);
      return;
    }
  }
}

}  // namespace zond::ui
