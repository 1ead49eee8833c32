// The application object: initialises the common controls, holds the application title and
// icon, makes and owns the forms (the first one made is the main form), runs the message loop
// until a quit request is taken, processes pending messages for long work, and reports every
// failure of a handler in the default error box. One per process (tests make one per case).
#pragma once

#include <windows.h>

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/form.h"

namespace zond::ui {

class Application {
 public:
  Application() = default;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  ~Application();

  // Registers the common control classes and loads the application icon "MAINICON".
  void Initialize();
  const std::string& title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }
  HICON icon() const { return icon_; }

  // Makes a form of type T: `ref` points to it before its window is built and before its
  // creation handler runs; a failure in the handler is reported and the form is kept.
  template <class T, class... Args>
  T& CreateForm(T*& ref, Args&&... args) {
    auto form = std::make_unique<T>(*this, std::forward<Args>(args)...);
    T& made = *form;
    ref = &made;
    forms_.push_back(std::move(form));
    if (main_form_ == nullptr) main_form_ = &made;
    made.BuildFromLayout();
    try {
      made.FormCreate();
    } catch (...) {
      HandleException(std::current_exception());
    }
    return made;
  }
  Form* main_form() const { return main_form_; }

  // Shows the main form and takes messages until a quit request; then destroys the forms.
  void Run();
  // Posts the quit request; the loop that takes it marks the application as ending.
  void Terminate() { PostQuitMessage(0); }
  bool terminated() const { return terminated_; }
  // Waits for one message and dispatches it (a quit request marks the application as ending).
  void HandleMessage();
  // Dispatches every message waiting in the queue, then returns.
  void ProcessMessages();
  // The default error box for a failure, owned by ErrorBoxOwner().
  void HandleException(std::exception_ptr failure);
  // The form the user works in: the last-made visible, enabled form (a modal box over the main
  // window), else the main window while it is visible; nullptr while no form is visible.
  HWND ErrorBoxOwner() const;
  // Disables every enabled top-level window of this thread but `keep`; returns them.
  std::vector<HWND> DisableWindowsExcept(HWND keep) const;
  // Destroys the forms' windows and the forms, last made first.
  void DestroyForms();

 private:
  void Dispatch(MSG& msg);
  Form* FormOf(HWND hwnd) const;

  std::string title_;
  HICON icon_ = nullptr;
  std::vector<std::unique_ptr<Form>> forms_;
  Form* main_form_ = nullptr;
  bool terminated_ = false;
};

}  // namespace zond::ui
