/*
 * Ties a C++ object to one child window, then moves text and geometry between the two. CreateChild
 * makes the window, stores the object's address in a window property and registers the object with
 * the form. After that FromHandle leads from a window handle back to its object, which is how the
 * form finds the receiver of a notification.
 */
#include "app/ui/control.h"

#include <vector>

#include "app/ui/form.h"
#include "platform/wide_text.h"

namespace zond::ui {

namespace {
// Child windows carry their control object in a window property: the system's own control
// classes keep GWLP_USERDATA for the application, but a named property cannot collide.
constexpr char kControlProperty[] = "zond.ui.Control";
}  // namespace

Control::~Control() {
  // The window may already have gone with its parent form, hence the IsWindow test. The property
  // is removed first, so messages sent during the destruction no longer lead to this object.
  if (hwnd_ != nullptr && IsWindow(hwnd_)) {
    RemovePropA(hwnd_, kControlProperty);
    DestroyWindow(hwnd_);
  }
}

Control* Control::FromHandle(HWND hwnd) {
  return hwnd == nullptr ? nullptr : static_cast<Control*>(GetPropA(hwnd, kControlProperty));
}

void Control::CreateChild(Form& parent, const char* window_class, DWORD style, DWORD ex_style,
                          const ControlLayout& layout, const std::string& text,
                          bool use_form_font, bool unicode) {
  parent_ = &parent;
  tab_order_ = layout.tab_order;
  if (tab_order_ != kNoTabStop) style |= WS_TABSTOP;
  const Bounds& b = layout.bounds;
  style |= WS_CHILD | WS_VISIBLE;
  hwnd_ = unicode ? CreateWindowExW(ex_style, platform::Utf8ToWide(window_class).c_str(),
                                    platform::Utf8ToWide(text).c_str(), style, b.left, b.top, b.width,
                                    b.height, parent.hwnd(), nullptr, GetModuleHandleW(nullptr), nullptr)
                  : CreateWindowExA(ex_style, window_class, text.c_str(), style, b.left, b.top, b.width,
                                    b.height, parent.hwnd(), nullptr, GetModuleHandleA(nullptr), nullptr);
  if (hwnd_ == nullptr) return;
  // Messages sent while the window was being created came before this binding, so FromHandle gave
  // nullptr for them and no handler ran.
  SetPropA(hwnd_, kControlProperty, this);
  if (use_form_font) SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(parent.font()), FALSE);
  parent.AddControl(*this);
}

Bounds Control::GetBounds() const {
  RECT r{};
  GetWindowRect(hwnd_, &r);
  // Maps the rectangle's two corners from screen coordinates to the parent's client area, the
  // space that SetBounds takes.
  MapWindowPoints(HWND_DESKTOP, GetParent(hwnd_), reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void Control::SetBounds(const Bounds& b) {
  SetWindowPos(hwnd_, nullptr, b.left, b.top, b.width, b.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

std::string Control::Text() const {
  const int length = GetWindowTextLengthW(hwnd_);
  // One place more than the length, for the terminating null, which GetWindowTextW writes but does
  // not count.
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
  const int got = GetWindowTextW(hwnd_, buffer.data(), length + 1);
  return platform::WideToUtf8(std::wstring_view(buffer.data(), got > 0 ? static_cast<size_t>(got) : 0));
}

void Control::SetText(const std::string& text) { SetWindowTextW(hwnd_, platform::Utf8ToWide(text).c_str()); }

void Control::SetFocus() { ::SetFocus(hwnd_); }

bool Control::Focused() const { return GetFocus() == hwnd_; }

}  // namespace zond::ui
