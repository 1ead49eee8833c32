/*
 * Wraps the system status bar: Create turns panel widths into the right edges the bar expects, and
 * the text methods add and strip the tab that centres a text, so callers never see it.
 */
#include "app/ui/status_bar.h"

#include <commctrl.h>

#include "platform/wide_text.h"

namespace zond::ui {

namespace {
// A leading tab centres a status-bar text.
constexpr wchar_t kCentre = L'\t';
}  // namespace

void StatusBar::Create(Form& form, const Bounds& bounds, const std::vector<int>& panel_widths) {
  // Placed at its layout's bounds; the form is not resizable, so that is where docking puts it.
  CreateChild(form, STATUSCLASSNAMEA, CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER, 0,
              {bounds, kNoTabStop}, "", false);
  std::vector<int> edges;
  int right = 0;
  for (size_t i = 0; i < panel_widths.size(); ++i) {
    right += panel_widths[i];
    // Widths 100, 50 and 80 give the edges 100, 150 and -1; the last width is not used.
    edges.push_back(i + 1 == panel_widths.size() ? -1 : right);
  }
  SendMessageA(hwnd(), SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
}

int StatusBar::PanelCount() const {
  return static_cast<int>(SendMessageA(hwnd(), SB_GETPARTS, 0, 0));
}

std::vector<int> StatusBar::PanelEdges() const {
  std::vector<int> edges(static_cast<size_t>(PanelCount()));
  SendMessageA(hwnd(), SB_GETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
  return edges;
}

std::string StatusBar::PanelText(int panel) const {
  // The low word is the length, the high word the drawing style. The length includes the centring
  // tab but not the NUL, hence the extra place below.
  const auto length = LOWORD(SendMessageW(hwnd(), SB_GETTEXTLENGTHW, panel, 0));
  std::wstring text(length + 1u, L'\0');
  SendMessageW(hwnd(), SB_GETTEXTW, panel, reinterpret_cast<LPARAM>(text.data()));
  text.resize(length);
  if (!text.empty() && text.front() == kCentre) text.erase(0, 1);
  return platform::WideToUtf8(text);
}

void StatusBar::SetPanelText(int panel, const std::string& text) {
  const std::wstring centred = kCentre + platform::Utf8ToWide(text);
  SendMessageW(hwnd(), SB_SETTEXTW, panel, reinterpret_cast<LPARAM>(centred.c_str()));
}

}  // namespace zond::ui
