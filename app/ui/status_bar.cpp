#include "app/ui/status_bar.h"

#include <commctrl.h>

namespace zond::ui {

namespace {
// A leading tab centres a status-bar text.
constexpr char kCentre = '\t';
}  // namespace

void StatusBar::Create(Form& form, const Bounds& bounds, const std::vector<int>& panel_widths) {
  // Placed at its layout's bounds; the form is not resizable, so that is where docking puts it.
  CreateChild(form, STATUSCLASSNAMEA, CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER, 0,
              {bounds, kNoTabStop}, "", false);
  std::vector<int> edges;
  int right = 0;
  for (size_t i = 0; i < panel_widths.size(); ++i) {
    right += panel_widths[i];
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
  const auto length = LOWORD(SendMessageA(hwnd(), SB_GETTEXTLENGTHA, panel, 0));
  std::string text(length + 1u, '\0');
  SendMessageA(hwnd(), SB_GETTEXTA, panel, reinterpret_cast<LPARAM>(text.data()));
  text.resize(length);
  if (!text.empty() && text.front() == kCentre) text.erase(0, 1);
  return text;
}

void StatusBar::SetPanelText(int panel, const std::string& text) {
  const std::string centred = kCentre + text;
  SendMessageA(hwnd(), SB_SETTEXTA, panel, reinterpret_cast<LPARAM>(centred.c_str()));
}

}  // namespace zond::ui
