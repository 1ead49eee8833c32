// A bevel drawn as a lowered (etched) line along the top edge of its bounds.
#pragma once

#include "app/ui/control.h"

namespace zond::ui {

class Bevel : public Control {
 public:
  void Create(Form& form, const Bounds& bounds);
};

}  // namespace zond::ui
