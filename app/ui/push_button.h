// A push button in the form's font. It is neither a default nor a cancel button: Enter and
// Space click it only while it has the focus. `on_click` runs on every click.
#pragma once

#include <functional>
#include <string>

#include "app/ui/control.h"

namespace zond::ui {

class PushButton : public Control {
 public:
  void Create(Form& form, const ControlLayout& layout, const std::string& caption);
  void Click();
  void OnCommand(WORD code) override;
  bool OnEnterKey() override;

  std::function<void(PushButton& sender)> on_click;
};

}  // namespace zond::ui
