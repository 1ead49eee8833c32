// A GDI font made from a small description (face, height in logical units, character set,
// colour, underline). The Font owns its HFONT and deletes it; the colour is not part of the
// GDI font but travels with it, since labels draw their text in it.
#pragma once

#include <windows.h>

#include <string>

namespace zond::ui {

// The system's window-text colour, resolved when the text is drawn.
inline constexpr COLORREF kWindowTextColor = CLR_INVALID;

struct FontSettings {
  std::string face = "Tahoma";
  int height = -11;  // negative: character height in pixels at 96 dpi
  BYTE charset = DEFAULT_CHARSET;
  COLORREF color = kWindowTextColor;
  bool underline = false;
};

class Font {
 public:
  explicit Font(const FontSettings& settings);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  HFONT handle() const { return handle_; }
  const FontSettings& settings() const { return settings_; }
  COLORREF TextColor() const;

 private:
  FontSettings settings_;
  HFONT handle_;
};

}  // namespace zond::ui
