// A list view in report view: columns with captions and widths, grid lines, whole-row
// selection of one row at a time, the selection hidden without the focus, rows kept in the
// order they are added, clickable headers that sort nothing, and in-place editing of a row's
// first column (kept; nothing reads it back). The form's font. Texts are UTF-8.
//
// The rows live here and the control asks for the ones it paints (a virtual list), so adding
// a row costs no painting: a long run adds thousands of rows at the speed of the run. While
// the list is held, added rows are not yet told to the control; Release tells it.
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
  // Appends a row: the caption and its sub-items, one text per column.
  void AppendRow(const std::vector<std::string>& texts);
  int RowCount() const;
  std::string ItemText(int row, int column) const;
  // Rows added from now on wait until Release.
  void Hold();
  // Tells the control of the waiting rows, which it then shows. With `only_if_seen`, only when
  // that changes a pixel: a row comes into view, or the scroll bar's thumb grows, shrinks or
  // moves by half a pixel or more (telling a list of thousands redraws its scroll bar, which
  // takes milliseconds under some systems). Rows added after Release show at once.
  void Release(bool only_if_seen = false);
  LRESULT OnNotify(const NMHDR& header) override;

 private:
  void TellCount();
  bool CountWouldShow() const;
  LRESULT GiveText(NMHDR& header);
  LRESULT FindRow(NMHDR& header) const;
  void KeepEdit(const NMHDR& header);

  std::vector<std::vector<std::wstring>> rows_;
  size_t told_ = 0;  // the rows the control knows of
  bool held_ = false;
};

}  // namespace zond::ui
