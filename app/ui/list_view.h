// A list view in report view: columns with captions and widths, grid lines, whole-row
// selection of one row at a time, the selection hidden without the focus, rows kept in the
// order they are added, clickable headers that sort nothing, and in-place editing of a row's
// first column (accepted; nothing reads it back). The form's font.
#pragma once

#include <string>
#include <vector>

#include "app/ui/control.h"

namespace zond::ui {

struct ListColumn {
  std::string caption;
  int width = 0;
};

class ListView : public Control {
 public:
  void Create(Form& form, const ControlLayout& layout, const std::vector<ListColumn>& columns);
  int ColumnCount() const;
  ListColumn Column(int index) const;
  void Clear();
  // Appends a row: the caption and its sub-items, one text per column (UTF-8, through the
  // wide messages, so any character shows).
  void AppendRow(const std::vector<std::string>& texts);
  int RowCount() const;
  std::string ItemText(int row, int column) const;
  LRESULT OnNotify(const NMHDR& header) override;
};

}  // namespace zond::ui
