// A bevel drawn as a lowered (etched) line along the top edge of its bounds. Drawn by the
// control itself (owner-drawn), since the system's etched static changes its own height.
#pragma once

#include "app/ui/control.h"

namespace zond::ui {

class Bevel : public Control {
 public:
  void Create(Form& form, const Bounds& bounds);
  void OnDrawItem(const DRAWITEMSTRUCT& item) override;
};

}  // namespace zond::ui
