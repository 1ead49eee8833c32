// The base of the application's windows: a top-level window built from a layout table, with
// one window-procedure trampoline that binds the object at WM_NCCREATE, notifications reflected
// to the controls that own them, Tab/Enter handling, modal showing with a modal result, and
// centring on the primary monitor's work area or over the main window. A failure in a handler
// goes to the application's default error box and never crosses the window procedure.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ui/control.h"
#include "app/ui/font.h"

namespace zond::ui {

class Application;
class MainMenu;

enum class Placement {
  kDesktopCenter,    // centred on the primary monitor's work area every time the window opens
  kMainFormCenter,   // first showing centred over the main window's frame, then where it was
};

// The work area (the screen without the task bar) of the primary monitor.
RECT PrimaryWorkArea();

enum ModalResult : int { kModalNone = 0, kModalOk = 1, kModalCancel = 2 };

// A form's own settings: a single, non-resizable border; a title bar with the system menu and
// its close button, and a minimise button when asked; no maximise button.
struct FormLayout {
  const char* class_name = "";
  std::string caption;
  int client_width = 0;
  int client_height = 0;
  bool minimize_box = false;
  FontSettings font;
  Placement placement = Placement::kDesktopCenter;
};

class Form {
 public:
  explicit Form(Application& app) : app_(app) {}
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;
  virtual ~Form();

  HWND hwnd() const { return hwnd_; }
  HFONT font() const { return font_ ? font_->handle() : nullptr; }
  Application& app() const { return app_; }
  const FormLayout& layout() const { return layout_; }

  // The caption in UTF-8 (through the wide functions, so any character shows).
  std::string Caption() const;
  void SetCaption(const std::string& caption);
  void Show();
  void Hide();
  bool Visible() const;
  // Shows the window with every other window of the thread disabled, until a modal result
  // is set (Close sets kModalCancel); then hides it and returns the result.
  int ShowModal();
  // A modal form ends its showing with kModalCancel; the main form asks the application to
  // end; any other form hides.
  void Close();
  int modal_result() const { return modal_result_; }
  void set_modal_result(int result) { modal_result_ = result; }

  // Called by the application's message loop before dispatch: Tab and Shift+Tab move the focus
  // along the tab order, Enter clicks a focused push button. True when the key was used.
  bool HandleDialogKey(const MSG& msg);
  // The controls that take the focus, in tab order.
  std::vector<Control*> TabOrder() const;

  // Used by the controls and the menu when they are made.
  void AddControl(Control& control) { controls_.push_back(&control); }
  void AttachMenu(MainMenu& menu, HMENU handle);

  // Destroys the window and its child windows; the application calls it before it deletes
  // the form, so that no message reaches a form whose members are being destroyed.
  void DestroyHandle();

  // Builds the window and its controls (hidden) from the layout; then the creation handler.
  virtual void BuildFromLayout() = 0;
  virtual void FormCreate() {}

 protected:
  // Makes the hidden top-level window; `owner` keeps it above the main window.
  void CreateFromLayout(const FormLayout& layout, HWND owner = nullptr);
  // Makes the client area exactly as the layout says, whatever the frame and menu take.
  void FitClientArea();
  virtual LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Dispatch(UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT ReflectCommand(WPARAM wparam, LPARAM lparam);
  void ApplyPlacement();
  void MoveFocus(bool backwards);
  void RestoreFocus();
  Control* OwningControl(HWND hwnd) const;

  Application& app_;
  FormLayout layout_;
  HWND hwnd_ = nullptr;
  std::unique_ptr<Font> font_;
  std::vector<Control*> controls_;
  MainMenu* menu_ = nullptr;
  HWND last_focus_ = nullptr;
  bool placed_ = false;
  bool modal_ = false;
  int modal_result_ = kModalNone;
};

}  // namespace zond::ui
