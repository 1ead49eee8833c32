/*
 * Runs a top-level window from layout to destruction. CreateFromLayout comes first, because
 * controls take the window handle and the font from the form. WindowProc then looks up the object
 * and passes the message through Dispatch, which catches exceptions, to HandleMessage, where
 * notifications go on to a control or the menu. ShowModal runs a message loop of its own until
 * modal_result_ is set. Focus handling works from last_focus_ and the list that AddControl fills.
 */
#include "app/ui/form.h"

#include <algorithm>
#include <exception>

#include "app/ui/application.h"
#include "app/ui/main_menu.h"
#include "platform/wide_text.h"

namespace zond::ui {

namespace {

constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;

// A Unicode window class: its caption holds any character, whatever the system's code page.
void RegisterFormClass(const std::wstring& class_name, HICON icon, WNDPROC window_proc) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  // A class name is registered once; a later form with the same name shares the first one's icon
  // and window procedure.
  if (GetClassInfoExW(GetModuleHandleW(nullptr), class_name.c_str(), &wc)) return;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = window_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hIcon = icon;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // A system colour index stands in for a brush here, and the API expects it plus one.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = class_name.c_str();
  RegisterClassExW(&wc);
}

}  // namespace

RECT PrimaryWorkArea() {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  const HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  if (GetMonitorInfoA(primary, &info)) return info.rcWork;
  // The fallback starts as the whole screen, which stays in place if the work area query fails
  // too.
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

Form::~Form() { DestroyHandle(); }

void Form::DestroyHandle() {
  // The destructor calls this as well, so after an earlier call the null handle ends it here.
  if (hwnd_ == nullptr) return;
  // Unbound first: the messages of the destruction must not reach a half-destroyed object.
  SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
  if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  hwnd_ = nullptr;
}

void Form::CreateFromLayout(const FormLayout& layout, HWND owner) {
  layout_ = layout;
  font_ = std::make_unique<Font>(layout.font);
  const std::wstring class_name = platform::Utf8ToWide(layout.class_name);
  RegisterFormClass(class_name, app_.icon(), &Form::WindowProc);
  const DWORD style = kFormStyle | (layout.minimize_box ? WS_MINIMIZEBOX : 0);
  RECT r{0, 0, layout.client_width, layout.client_height};
  AdjustWindowRectEx(&r, style, FALSE, 0);
  hwnd_ = CreateWindowExW(0, class_name.c_str(), platform::Utf8ToWide(layout.caption).c_str(), style,
                          CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left, r.bottom - r.top, owner,
                          nullptr, GetModuleHandleW(nullptr), this);
  FitClientArea();
}

void Form::FitClientArea() {
  RECT client{}, frame{};
  GetClientRect(hwnd_, &client);
  GetWindowRect(hwnd_, &frame);
  // Adds to the frame what the client area lacks. A frame 406 wide around a client area of 400,
  // with a layout width of 420, becomes 426. The client rectangle starts at 0, so its right edge
  // is its width.
  const int width = (frame.right - frame.left) + layout_.client_width - client.right;
  const int height = (frame.bottom - frame.top) + layout_.client_height - client.bottom;
  SetWindowPos(hwnd_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::AttachMenu(MainMenu& menu, HMENU handle) {
  menu_ = &menu;
  SetMenu(hwnd_, handle);
  // The menu bar takes its height out of the client area, so the window has to grow by that much.
  FitClientArea();
}

LRESULT CALLBACK Form::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  Form* form = nullptr;
  if (message == WM_NCCREATE) {
    form = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    // Set before CreateWindowExW returns, because HandleMessage already passes hwnd_ on for the
    // messages of the creation.
    form->hwnd_ = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  } else {
    form = reinterpret_cast<Form*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  }
  // Messages that arrive before WM_NCCREATE, or after DestroyHandle has cleared the pointer, have
  // no form and get the default handling.
  if (form == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  return form->Dispatch(message, wparam, lparam);
}

LRESULT Form::Dispatch(UINT message, WPARAM wparam, LPARAM lparam) {
  try {
    return HandleMessage(message, wparam, lparam);
  } catch (...) {
    // A C++ exception must not unwind through the system code that called the window procedure, so
    // it ends here and the message counts as handled.
    app_.HandleException(std::current_exception());
    return 0;
  }
}

LRESULT Form::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      return ReflectCommand(wparam, lparam);
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (Control* c = Control::FromHandle(header->hwndFrom)) return c->OnNotify(*header);
      break;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      if (Control* c = Control::FromHandle(item->hwndItem)) {
        c->OnDrawItem(*item);
        return TRUE;
      }
      break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
      if (Control* c = Control::FromHandle(reinterpret_cast<HWND>(lparam))) {
        // With no brush from the control, the message goes on to DefWindowProcW, which supplies
        // the default colours.
        if (HBRUSH brush = c->OnControlColor(reinterpret_cast<HDC>(wparam))) {
          return reinterpret_cast<LRESULT>(brush);
        }
      }
      break;
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) {
        // Remembered only when the focus is inside one of this form's controls, so that
        // RestoreFocus can return to it on the next activation.
        if (OwningControl(GetFocus()) != nullptr) last_focus_ = GetFocus();
      } else {
        RestoreFocus();
      }
      // The default handling would give the focus to the form's own window, undoing RestoreFocus.
      return 0;
    case WM_SETFOCUS:
      RestoreFocus();
      return 0;
    case WM_CLOSE:
      // The default handling would destroy the window; Close instead hides it, ends the modal loop
      // or asks the application to end.
      Close();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

LRESULT Form::ReflectCommand(WPARAM wparam, LPARAM lparam) {
  const HWND from = reinterpret_cast<HWND>(lparam);
  if (from == nullptr) {
    // HIWORD 0 is a menu item; accelerators (1) are not used by this application.
    if (HIWORD(wparam) == 0 && menu_ != nullptr) menu_->Click(LOWORD(wparam));
    return 0;
  }
  if (Control* c = Control::FromHandle(from)) c->OnCommand(HIWORD(wparam));
  return 0;
}

std::string Form::Caption() const {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd_)) + 1, L'\0');
  // The buffer includes room for the terminating null, and the returned count leaves it out, so
  // the resize cuts it off.
  text.resize(static_cast<size_t>(GetWindowTextW(hwnd_, text.data(), static_cast<int>(text.size()))));
  return platform::WideToUtf8(text);
}

void Form::SetCaption(const std::string& caption) {
  SetWindowTextW(hwnd_, platform::Utf8ToWide(caption).c_str());
}

void Form::Show() {
  ApplyPlacement();
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  SetForegroundWindow(hwnd_);
  RestoreFocus();
}

void Form::Hide() { ShowWindow(hwnd_, SW_HIDE); }

bool Form::Visible() const { return IsWindowVisible(hwnd_) != FALSE; }

void Form::ApplyPlacement() {
  RECT frame{};
  GetWindowRect(hwnd_, &frame);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  int left = 0, top = 0;
  if (layout_.placement == Placement::kDesktopCenter) {
    // The primary monitor's work area, not the whole virtual screen: with two monitors the
    // window would open split across them, or partly off-screen when they are offset.
    const RECT work = PrimaryWorkArea();
    // For a work area from 0 to 1920 and a window 400 wide, left is 0 + (1920 - 400) / 2 = 760.
    left = work.left + ((work.right - work.left) - width) / 2;
    top = work.top + ((work.bottom - work.top) - height) / 2;
  } else {
    if (placed_) return;  // later showings: where it was last closed
    RECT main{};
    const Form* main_form = app_.main_form();
    if (main_form != nullptr) GetWindowRect(main_form->hwnd(), &main);
    // A form wider than the main window could start off the left edge. With the main window at 10
    // and 300 wide, a form 500 wide gives 10 - 100 = -90, which becomes 0.
    left = std::max<int>(0, main.left + ((main.right - main.left) - width) / 2);
    top = std::max<int>(0, main.top + ((main.bottom - main.top) - height) / 2);
  }
  placed_ = true;
  SetWindowPos(hwnd_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int Form::ShowModal() {
  const HWND previous = GetActiveWindow();
  // The list is kept so that exactly these windows are enabled again when the loop ends.
  const std::vector<HWND> disabled = app_.DisableWindowsExcept(hwnd_);
  modal_ = true;
  // Cleared before the loop, or a result left from an earlier showing would end this one at once.
  modal_result_ = kModalNone;
  Show();
  // A quit request taken while the box is up ends it; one taken before (in a pause of long
  // work, the application ends when that returns) leaves it to the user.
  const bool ending_before = app_.terminated();
  while (modal_result_ == kModalNone) {
    app_.HandleMessage();
    if (app_.terminated() && !ending_before) modal_result_ = kModalCancel;
  }
  // The other windows are enabled before this one hides. With all of them still disabled, the
  // system would look for a window to activate in another application.
  for (HWND w : disabled) EnableWindow(w, TRUE);
  Hide();
  modal_ = false;
  if (previous != nullptr && IsWindow(previous)) SetActiveWindow(previous);
  return modal_result_;
}

void Form::Close() {
  // Tested first, so a form in its modal loop ends just that loop, even if it is the main form.
  if (modal_) {
    modal_result_ = kModalCancel;
  } else if (app_.main_form() == this) {
    app_.Terminate();
  } else {
    Hide();
  }
}

std::vector<Control*> Form::TabOrder() const {
  std::vector<Control*> order;
  for (Control* c : controls_) {
    if (c->tab_order() != kNoTabStop) order.push_back(c);
  }
  // The stable sort keeps controls with equal tab positions in the order in which they were added.
  std::stable_sort(order.begin(), order.end(),
                   [](const Control* a, const Control* b) { return a->tab_order() < b->tab_order(); });
  return order;
}

Control* Form::OwningControl(HWND hwnd) const {
  // Climbs the parent chain, so a window nested inside a control still leads to that control. The
  // search of controls_ accepts only controls added to this form.
  for (HWND w = hwnd; w != nullptr && w != hwnd_; w = GetParent(w)) {
    if (Control* c = Control::FromHandle(w)) {
      if (std::find(controls_.begin(), controls_.end(), c) != controls_.end()) return c;
    }
  }
  return nullptr;
}

void Form::RestoreFocus() {
  // last_focus_ is a bare handle whose window may be gone by now, so it is checked before use;
  // otherwise the first control in tab order gets the focus.
  if (last_focus_ != nullptr && IsWindow(last_focus_) && OwningControl(last_focus_) != nullptr) {
    ::SetFocus(last_focus_);
    return;
  }
  const std::vector<Control*> order = TabOrder();
  if (!order.empty()) order.front()->SetFocus();
}

void Form::MoveFocus(bool backwards) {
  const std::vector<Control*> order = TabOrder();
  if (order.empty()) return;
  const auto current = std::find(order.begin(), order.end(), OwningControl(GetFocus()));
  const size_t n = order.size();
  // With no current control, the start is one step before the wanted one. For three controls,
  // forwards goes from 2 to (2 + 1) % 3 = 0, the first, and backwards from 0 to (0 + 3 - 1) % 3 =
  // 2, the last.
  size_t index = current == order.end() ? (backwards ? 0 : n - 1)
                                        : static_cast<size_t>(current - order.begin());
  // At most n steps, skipping hidden and disabled controls, so the search ends even when none can
  // take the focus.
  for (size_t step = 0; step < n; ++step) {
    index = backwards ? (index + n - 1) % n : (index + 1) % n;
    HWND w = order[index]->hwnd();
    if (IsWindowVisible(w) && IsWindowEnabled(w)) {
      ::SetFocus(w);
      return;
    }
  }
}

bool Form::HandleDialogKey(const MSG& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  const bool control_key = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  // Ctrl+Tab is not used here and stays available to the focused control.
  if (msg.wParam == VK_TAB && !control_key) {
    MoveFocus((GetKeyState(VK_SHIFT) & 0x8000) != 0);
    return true;
  }
  if (msg.wParam == VK_RETURN) {
    // The control's answer is returned as it is: on false, Enter is still dispatched as an
    // ordinary key.
    if (Control* c = OwningControl(GetFocus())) return c->OnEnterKey();
  }
  return false;
}

}  // namespace zond::ui
