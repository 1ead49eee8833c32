/*
 * Shows an icon in a static control and resizes the control to the icon's bitmap.
 */
#include "app/ui/image.h"

namespace zond::ui {

void Image::Create(Form& form, const Bounds& bounds) {
  // SS_REALSIZECONTROL keeps the control from resizing itself; SetIcon sizes it.
  CreateChild(form, "STATIC", SS_ICON | SS_REALSIZECONTROL, 0, {bounds, kNoTabStop}, "", false);
}

void Image::SetIcon(HICON icon) {
  SendMessageA(hwnd(), STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  ICONINFO info{};
  // A null icon has already been passed to the control; the bounds then stay as they were.
  if (icon == nullptr || !GetIconInfo(icon, &info)) return;
  BITMAP bitmap{};
  GetObjectA(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
  // Without a colour bitmap, the mask holds two masks stacked, so a 32-pixel icon has a mask 64
  // high, halved here.
  const int height = info.hbmColor != nullptr ? bitmap.bmHeight : bitmap.bmHeight / 2;
  // GetIconInfo creates these bitmaps for the caller, so skipping the deletes would leak GDI
  // objects.
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  Bounds b = GetBounds();
  b.width = bitmap.bmWidth;
  b.height = height;
  SetBounds(b);
}

HICON Image::icon() const {
  return reinterpret_cast<HICON>(SendMessageA(hwnd(), STM_GETICON, 0, 0));
}

}  // namespace zond::ui
