/*
 * Holds a GDI font for the lifetime of its object, with the settings that made it kept alongside.
 */
#include "app/ui/font.h"

namespace zond::ui {

Font::Font(const FontSettings& settings)
    : settings_(settings),
      handle_(CreateFontA(settings.height, 0, 0, 0, FW_NORMAL, FALSE, settings.underline ? TRUE : FALSE,
                          FALSE, settings.charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, settings.face.c_str())) {}

Font::~Font() {
  if (handle_ != nullptr) DeleteObject(handle_);
}

COLORREF Font::TextColor() const {
  // The system colour is looked up on each call, so a change of colour scheme shows at the next
  // drawing.
  return settings_.color == kWindowTextColor ? GetSysColor(COLOR_WINDOWTEXT) : settings_.color;
}

}  // namespace zond::ui
