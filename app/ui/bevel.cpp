#include "app/ui/bevel.h"

namespace zond::ui {

void Bevel::Create(Form& form, const Bounds& bounds) {
  CreateChild(form, "STATIC", SS_ETCHEDHORZ, 0, {bounds, kNoTabStop}, "", false);
}

}  // namespace zond::ui
