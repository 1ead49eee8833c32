#include "app/ui/application.h"

#include <commctrl.h>

#include <new>

#include "app/ui/error_box.h"

namespace zond::ui {

Application::~Application() { DestroyForms(); }

void Application::Initialize() {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  icon_ = LoadIconA(GetModuleHandleA(nullptr), "MAINICON");
}

void Application::Run() {
  if (main_form_ != nullptr) main_form_->Show();
  while (!terminated_) HandleMessage();
  DestroyForms();
}

void Application::DestroyForms() {
  for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) (*it)->DestroyHandle();
  while (!forms_.empty()) forms_.pop_back();
  main_form_ = nullptr;
}

void Application::HandleMessage() {
  MSG msg{};
  const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
  if (got == 0 || got == -1) {
    terminated_ = true;
    return;
  }
  Dispatch(msg);
}

void Application::ProcessMessages() {
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      terminated_ = true;
      continue;
    }
    Dispatch(msg);
  }
}

Form* Application::FormOf(HWND hwnd) const {
  const HWND root = hwnd == nullptr ? nullptr : GetAncestor(hwnd, GA_ROOT);
  for (const auto& form : forms_) {
    if (form->hwnd() == root) return form.get();
  }
  return nullptr;
}

void Application::Dispatch(MSG& msg) {
  if (Form* form = FormOf(msg.hwnd); form != nullptr && form->HandleDialogKey(msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

void Application::HandleException(std::exception_ptr failure) {
  std::string message;
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    message = "Out of memory";
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "Unknown failure";
  }
  ShowErrorBox(ErrorBoxOwner(), title_, message);
}

HWND Application::ErrorBoxOwner() const {
  // Not the active window: after the user switched to another program there is none, and an
  // unowned box would leave the main window enabled behind it.
  for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) {
    const HWND w = (*it)->hwnd();
    if (w != nullptr && IsWindowVisible(w) && IsWindowEnabled(w)) return w;
  }
  // The main window disabled under a box of its own, or hidden at start-up; a hidden owner
  // would cost the box its task-bar button, so then the box stands alone.
  if (main_form_ != nullptr && main_form_->hwnd() != nullptr && IsWindowVisible(main_form_->hwnd())) {
    return main_form_->hwnd();
  }
  return nullptr;
}

namespace {
struct DisableContext {
  HWND keep;
  std::vector<HWND> disabled;
};

BOOL CALLBACK DisableOne(HWND w, LPARAM p) {
  auto* c = reinterpret_cast<DisableContext*>(p);
  if (w != c->keep && IsWindowVisible(w) && IsWindowEnabled(w)) {
    EnableWindow(w, FALSE);
    c->disabled.push_back(w);
  }
  return TRUE;
}
}  // namespace

std::vector<HWND> Application::DisableWindowsExcept(HWND keep) const {
  DisableContext context{keep, {}};
  EnumThreadWindows(GetCurrentThreadId(), &DisableOne, reinterpret_cast<LPARAM>(&context));
  return context.disabled;
}

}  // namespace zond::ui
