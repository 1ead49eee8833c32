// An image control that shows an icon and sizes itself to it, keeping its left and top.
#pragma once

#include "app/ui/control.h"

namespace zond::ui {

class Image : public Control {
 public:
  void Create(Form& form, const Bounds& bounds);
  // Shows the icon (not owned: a resource icon lives as long as the module) and takes its size.
  void SetIcon(HICON icon);
  HICON icon() const;
};

}  // namespace zond::ui
