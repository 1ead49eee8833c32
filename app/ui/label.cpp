/*
 * Draws a transparent, clickable text label over a system static control and keeps its size equal
 * to its text. Create binds the window, gives it the label's own font and then replaces its window
 * procedure. From there SubclassProc sends painting to Paint and other messages to HandleMouse,
 * while clicks come back through the form as OnCommand. A change of text or underline measures
 * again and then repaints the area through the parent.
 */
#include "app/ui/label.h"

#include <exception>
#include <vector>

#include "app/ui/application.h"
#include "app/ui/form.h"

namespace zond::ui {

void Label::Create(Form& form, const Bounds& bounds, const std::string& text,
                   const Options& options) {
  font_ = std::make_unique<Font>(options.font);
  if (options.cursor != nullptr) cursor_ = LoadCursorA(nullptr, options.cursor);
  CreateChild(form, "STATIC", SS_LEFTNOWORDWRAP | SS_NOTIFY, 0, {bounds, kNoTabStop}, text, false);
  SendMessageA(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font_->handle()), FALSE);
  // Subclassed only after CreateChild, since SubclassProc finds the label through the binding made
  // there. The old procedure is kept for the messages that the label passes on.
  original_proc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(hwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Label::SubclassProc)));
  SizeToText();
}

void Label::SetText(const std::string& text) {
  Control::SetText(text);
  SizeToText();
  Repaint();
}

void Label::SizeToText() {
  HDC dc = GetDC(hwnd());
  HGDIOBJ old = SelectObject(dc, font_->handle());
  // An empty label keeps the height of one line.
  const std::string text = Text().empty() ? std::string(" ") : Text();
  RECT r{0, 0, 0, 0};
  // DT_CALCRECT only measures: it fills r with the text's extent and draws nothing.
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
  SelectObject(dc, old);
  ReleaseDC(hwnd(), dc);
  Bounds b = GetBounds();
  b.width = r.right - r.left;
  b.height = r.bottom - r.top;
  SetBounds(b);
}

void Label::SetUnderlined(bool underlined) {
  if (Underlined() == underlined) return;
  FontSettings settings = font_->settings();
  settings.underline = underlined;
  auto font = std::make_unique<Font>(settings);
  // The window gets the new font before font_ is replaced, because that assignment deletes the old
  // one, which the control would otherwise still hold.
  SendMessageA(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font->handle()), FALSE);
  font_ = std::move(font);
  SizeToText();
  Repaint();
}

void Label::Repaint() {
  // Transparent: the form must repaint what lies under the old text before the label draws.
  const Bounds b = GetBounds();
  RECT r{b.left, b.top, b.left + b.width, b.top + b.height};
  // RDW_ALLCHILDREN includes the label itself, so it draws again over the fresh background.
  RedrawWindow(GetParent(hwnd()), &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

HBRUSH Label::OnControlColor(HDC dc) {
  SetTextColor(dc, font_->TextColor());
  SetBkMode(dc, TRANSPARENT);
  // The null brush paints nothing, which leaves the form's background visible behind the text.
  return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

void Label::OnCommand(WORD code) {
  if (code == STN_CLICKED && on_click) on_click(*this);
}

void Label::Paint() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(hwnd(), &paint);
  HGDIOBJ old = SelectObject(dc, font_->handle());
  // The colours come from the form, as a static control takes them (OnControlColor).
  SendMessageA(GetParent(hwnd()), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
               reinterpret_cast<LPARAM>(hwnd()));
  const std::string text = Text();
  const int n = static_cast<int>(text.size());
  // Each glyph at the advance that the font reports, which is what SizeToText measured: some
  // renderers place glyphs closer than their reported widths, and then the underline (drawn to
  // the measured width) would run past the last glyph.
  std::vector<INT> ends(text.size()), advances(text.size());
  SIZE size{};
  if (n > 0 && GetTextExtentExPointA(dc, text.c_str(), n, 0, nullptr, ends.data(), &size)) {
    // The reported extents are cumulative, and ExtTextOutA wants single advances: ends of 6, 10
    // and 17 become 6, 4 and 7.
    for (int i = 0; i < n; ++i) advances[i] = ends[i] - (i > 0 ? ends[i - 1] : 0);
    ExtTextOutA(dc, 0, 0, 0, nullptr, text.c_str(), static_cast<UINT>(n), advances.data());
  }
  // The earlier font goes back into the device context before EndPaint releases it.
  SelectObject(dc, old);
  EndPaint(hwnd(), &paint);
}

LRESULT CALLBACK Label::SubclassProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // The cast holds because this procedure is installed only on windows that a Label has created.
  auto* label = static_cast<Label*>(Control::FromHandle(hwnd));
  // Once the destructor has removed the property, the messages of the window's destruction arrive
  // here without a label.
  if (label == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
  try {
    if (message == WM_PAINT) {
      label->Paint();
      return 0;
    }
    return label->HandleMouse(message, wparam, lparam);
  } catch (...) {
    label->parent()->app().HandleException(std::current_exception());
    return 0;
  }
}

LRESULT Label::HandleMouse(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SETCURSOR:
      if (cursor_ != nullptr && LOWORD(lparam) == HTCLIENT) {
        SetCursor(cursor_);
        return TRUE;
      }
      break;
    case WM_MOUSEMOVE:
      if (!pointer_inside_) {
        pointer_inside_ = true;
        // A tracking request yields a single WM_MOUSELEAVE. The flag makes on_mouse_enter run once
        // per entry, and the first move after a leave asks again.
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd(), 0};
        TrackMouseEvent(&track);
        if (on_mouse_enter) on_mouse_enter(*this);
      }
      break;
    case WM_MOUSELEAVE:
      pointer_inside_ = false;
      if (on_mouse_leave) on_mouse_leave(*this);
      return 0;
    default:
      break;
  }
  // Mouse moves reach the original procedure too, as do messages not handled above.
  return CallWindowProcA(original_proc_, hwnd(), message, wparam, lparam);
}

}  // namespace zond::ui
