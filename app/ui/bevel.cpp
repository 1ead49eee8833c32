/*
 * Creates an owner-drawn static child that is no tab stop and paints its etched top line.
 */
#include "app/ui/bevel.h"

namespace zond::ui {

void Bevel::Create(Form& form, const Bounds& bounds) {
  CreateChild(form, "STATIC", SS_OWNERDRAW, 0, {bounds, kNoTabStop}, "", false);
}

void Bevel::OnDrawItem(const DRAWITEMSTRUCT& item) {
  RECT r = item.rcItem;
  DrawEdge(item.hDC, &r, EDGE_ETCHED, BF_TOP);
}

}  // namespace zond::ui
