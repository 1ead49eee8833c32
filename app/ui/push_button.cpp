/*
 * The control's click notification and the Enter key both end in Click, which does nothing while
 * `on_click` is empty.
 */
#include "app/ui/push_button.h"

namespace zond::ui {

void PushButton::Create(Form& form, const ControlLayout& layout, const std::string& caption) {
  CreateChild(form, "BUTTON", BS_PUSHBUTTON, 0, layout, caption, true);
}

void PushButton::Click() {
  if (on_click) on_click(*this);
}

void PushButton::OnCommand(WORD code) {
  if (code == BN_CLICKED) Click();
}

bool PushButton::OnEnterKey() {
  Click();
  return true;
}

}  // namespace zond::ui
