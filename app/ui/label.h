// A text label: draws no background of its own (transparent), sizes itself to its text (one
// line in its font) and draws each glyph at the advance its font reports, so the text and its
// underline fill exactly that size; has its own font and colour, an optional cursor shown while
// the pointer is over it, and click, pointer-enter and pointer-leave events (leave through
// TrackMouseEvent).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/ui/control.h"
#include "app/ui/font.h"

namespace zond::ui {

class Label : public Control {
 public:
  struct Options {
    FontSettings font;
    LPCSTR cursor = nullptr;  // a system cursor (IDC_HAND); nullptr: the arrow
  };
  // `bounds` gives left and top; the size follows the text.
  void Create(Form& form, const Bounds& bounds, const std::string& text, const Options& options);
  void SetText(const std::string& text);
  bool Underlined() const { return font_->settings().underline; }
  void SetUnderlined(bool underlined);

  HBRUSH OnControlColor(HDC dc) override;
  void OnCommand(WORD code) override;

  std::function<void(Label& sender)> on_click;
  std::function<void(Label& sender)> on_mouse_enter;
  std::function<void(Label& sender)> on_mouse_leave;

 private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMouse(UINT message, WPARAM wparam, LPARAM lparam);
  void SizeToText();
  void Repaint();
  void Paint();

  std::unique_ptr<Font> font_;
  HCURSOR cursor_ = nullptr;
  WNDPROC original_proc_ = nullptr;
  bool pointer_inside_ = false;
};

}  // namespace zond::ui
