// A status bar with fixed-width panels; the last panel reaches to the right end of the bar.
// Texts (UTF-8, through the wide messages) are centred and drawn in the system's status-bar
// font, not the form's. Takes no focus.
#pragma once

#include <string>
#include <vector>

#include "app/ui/control.h"

namespace zond::ui {

class StatusBar : public Control {
 public:
  // `panel_widths`: the width of every panel, left to right (the last one's is a minimum).
  void Create(Form& form, const Bounds& bounds, const std::vector<int>& panel_widths);
  int PanelCount() const;
  // The right edge of each panel as the bar holds it (-1: to the end of the bar).
  std::vector<int> PanelEdges() const;
  std::string PanelText(int panel) const;
  void SetPanelText(int panel, const std::string& text);
};

}  // namespace zond::ui
