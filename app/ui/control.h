// The base of every child control: it owns one child window of a form, knows its bounds in
// the form's client area, and receives the notifications that the form reflects back to it
// (WM_COMMAND codes, WM_NOTIFY, WM_CTLCOLOR*). The form outlives its controls' windows.
#pragma once

#include <windows.h>

#include <string>

namespace zond::ui {

class Form;

struct Bounds {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Bounds&) const = default;
};

// What every control's creation takes: where it sits and its place in the tab order
// (kNoTabStop for controls that never take the focus).
inline constexpr int kNoTabStop = -1;
struct ControlLayout {
  Bounds bounds;
  int tab_order = kNoTabStop;
};

class Control {
 public:
  Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control();

  HWND hwnd() const { return hwnd_; }
  int tab_order() const { return tab_order_; }
  Bounds GetBounds() const;
  void SetBounds(const Bounds& bounds);
  // The window's text as UTF-8 (read as UTF-16), and set from UTF-8 (text that is not UTF-8 is
  // taken in the system's code page).
  std::string Text() const;
  void SetText(const std::string& text);
  void SetFocus();
  bool Focused() const;

  // Reflected by the parent form; the defaults ignore the notification.
  virtual void OnCommand(WORD /*code*/) {}
  virtual LRESULT OnNotify(const NMHDR& /*header*/) { return 0; }
  // A brush for WM_CTLCOLORSTATIC/EDIT, or nullptr for the system's default colours.
  virtual HBRUSH OnControlColor(HDC /*dc*/) { return nullptr; }
  // WM_DRAWITEM of an owner-drawn control.
  virtual void OnDrawItem(const DRAWITEMSTRUCT& /*item*/) {}
  // Enter pressed while the control has the focus; true when the control used it.
  virtual bool OnEnterKey() { return false; }

  // The control object bound to a child window, or nullptr.
  static Control* FromHandle(HWND hwnd);

 protected:
  // Makes the child window and binds this object to it; `use_form_font` gives it the form's.
  // A `unicode` window takes typed characters as UTF-16, whatever the system's code page.
  void CreateChild(Form& parent, const char* window_class, DWORD style, DWORD ex_style,
                   const ControlLayout& layout, const std::string& text, bool use_form_font,
                   bool unicode = false);
  Form* parent() const { return parent_; }

 private:
  HWND hwnd_ = nullptr;
  Form* parent_ = nullptr;
  int tab_order_ = kNoTabStop;
};

}  // namespace zond::ui
