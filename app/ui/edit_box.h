// A single-line edit box in the form's font, optionally read-only (its text can be selected
// and copied, not typed). `on_change` runs on every change of the text, typed or set. Its
// window is a Unicode one: any character can be typed or pasted, whatever the code page.
#pragma once

#include <functional>
#include <string>

#include "app/ui/control.h"

namespace zond::ui {

class EditBox : public Control {
 public:
  struct Options {
    bool read_only = false;
  };
  void Create(Form& form, const ControlLayout& layout, const Options& options);
  void OnCommand(WORD code) override;

  std::function<void(EditBox& sender)> on_change;
};

}  // namespace zond::ui
