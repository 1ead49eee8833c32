#include "app/ui/font.h"

namespace zond::ui {

Font::Font(const FontSpec& spec)
    : spec_(spec),
      handle_(CreateFontA(spec.height, 0, 0, 0, FW_NORMAL, FALSE, spec.underline ? TRUE : FALSE,
                          FALSE, spec.charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, spec.face.c_str())) {}

Font::~Font() {
  if (handle_ != nullptr) DeleteObject(handle_);
}

COLORREF Font::TextColor() const {
  return spec_.color == kWindowTextColor ? GetSysColor(COLOR_WINDOWTEXT) : spec_.color;
}

}  // namespace zond::ui
