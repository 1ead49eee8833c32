/*
 * Keeps the rows of a virtual report list in `rows_` and feeds them to the control on request.
 * AppendRow and Clear change `rows_`; TellCount passes the new count on and records it in `told_`,
 * so the gap between the two is what still waits. The control asks back through notifications,
 * which OnNotify hands to GiveText for a cell's text, to FindRow for typed letters and to KeepEdit
 * for an edited first column. Between Hold and Release, appended rows only widen the gap.
 */
#include "app/ui/list_view.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <utility>

#include "platform/wide_text.h"

namespace zond::ui {

void ListView::Create(Form& form, const ControlLayout& layout,
                      const std::vector<ListColumn>& columns) {
  // LVS_OWNERDATA makes the control ask for texts instead of storing them; TellCount and GiveText
  // depend on it.
  CreateChild(form, WC_LISTVIEWA, LVS_REPORT | LVS_SINGLESEL | LVS_EDITLABELS | LVS_OWNERDATA,
              WS_EX_CLIENTEDGE, layout, "", true);
  ListView_SetExtendedListViewStyle(hwnd(), LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  for (size_t i = 0; i < columns.size(); ++i) {
    LVCOLUMNA column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.fmt = LVCFMT_LEFT;
    column.cx = columns[i].width;
    column.pszText = const_cast<char*>(columns[i].caption.c_str());
    SendMessageA(hwnd(), LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
  }
}

int ListView::ColumnCount() const {
  return static_cast<int>(SendMessageA(ListView_GetHeader(hwnd()), HDM_GETITEMCOUNT, 0, 0));
}

ListColumn ListView::Column(int index) const {
  char caption[256] = {};
  LVCOLUMNA column{};
  column.mask = LVCF_WIDTH | LVCF_TEXT;
  column.pszText = caption;
  // The ANSI message counts in chars, so up to 255 of them fit before the NUL. If the call fails,
  // the result is an empty caption and width 0.
  column.cchTextMax = sizeof caption;
  SendMessageA(hwnd(), LVM_GETCOLUMNA, index, reinterpret_cast<LPARAM>(&column));
  return {caption, column.cx};
}

// Tells the control even while held, so that it does not go on asking for rows that are gone.
void ListView::Clear() {
  rows_.clear();
  TellCount();
}

void ListView::AppendRow(const std::vector<std::string>& texts) {
  // FindRow and KeepEdit use a row's element 0 without a check, so a row without texts must not
  // get in.
  if (texts.empty()) return;
  std::vector<std::wstring> row;
  for (const std::string& text : texts) row.push_back(platform::Utf8ToWide(text));
  rows_.push_back(std::move(row));
  // TellCount sends the whole count, so this also brings in rows that an earlier Release left
  // waiting.
  if (!held_) TellCount();
}

int ListView::RowCount() const { return static_cast<int>(rows_.size()); }

std::string ListView::ItemText(int row, int column) const {
  if (row < 0 || static_cast<size_t>(row) >= rows_.size() || column < 0 ||
      static_cast<size_t>(column) >= rows_[row].size()) {
    return {};
  }
  return platform::WideToUtf8(rows_[row][column]);
}

void ListView::Hold() { held_ = true; }

void ListView::Release(bool only_if_seen) {
  held_ = false;
  if (!only_if_seen || CountWouldShow()) TellCount();
}

bool ListView::CountWouldShow() const {
  // Fewer rows than told count as a visible change; an equal number leaves nothing to tell.
  if (rows_.size() <= told_) return told_ != rows_.size();
  const double top = static_cast<double>(ListView_GetTopIndex(hwnd()));
  const double page = static_cast<double>(ListView_GetCountPerPage(hwnd()));
  // `told_` is also the index of the first waiting row. With top row 10 and 10 rows a page, 20
  // told rows give 20 <= 20: row 20, just below the last full row, counts as in view.
  if (static_cast<double>(told_) <= top + page) return true;  // a new row comes into view
  SCROLLBARINFO bar{};
  bar.cbSize = sizeof bar;
  // Without the bar's measurements the two thumbs cannot be compared, so the count is told.
  if (!GetScrollBarInfo(hwnd(), OBJID_VSCROLL, &bar)) return true;
  const double track = (bar.rcScrollBar.bottom - bar.rcScrollBar.top) - 2.0 * bar.dxyLineButton;
  // The thumb's length and place on the track for a list of n rows.
  const auto thumb = [&](double n) {
    const double length = track * page / n;
    return std::pair<double, double>(length, (track - length) * top / std::max(1.0, n - page));
  };
  const auto [shown_length, shown_place] = thumb(static_cast<double>(told_));
  const auto [new_length, new_place] = thumb(static_cast<double>(rows_.size()));
  // On a 200-pixel track with 10 rows a page and the view at the top, going from 1000 to 1010 rows
  // shortens the thumb from 2 to about 1.98 pixels, which is not told; going from 100 to 110
  // shortens it from 20 to about 18.2, which is.
  return std::abs(shown_length - new_length) >= 0.5 || std::abs(shown_place - new_place) >= 0.5;
}

void ListView::TellCount() {
  // Equal counts mean unchanged rows because Clear reports zero at once, before new rows can bring
  // the count back to its old value.
  if (told_ == rows_.size()) return;
  // Rows only added: the rows shown stay as they are, and the view does not scroll. Otherwise
  // (cleared) everything is painted again.
  const bool appended = rows_.size() > told_;
  told_ = rows_.size();
  SendMessageW(hwnd(), LVM_SETITEMCOUNT, told_, appended ? LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL : 0);
  if (!appended) InvalidateRect(hwnd(), nullptr, TRUE);
}

LRESULT ListView::OnNotify(const NMHDR& header) {
  NMHDR& h = const_cast<NMHDR&>(header);
  switch (header.code) {
    case LVN_GETDISPINFOW:
    case LVN_GETDISPINFOA:
      return GiveText(h);
    case LVN_ODFINDITEMW:
    case LVN_ODFINDITEMA:
      return FindRow(h);
    case LVN_ENDLABELEDITW:
    case LVN_ENDLABELEDITA:
      // An edited first-column text is kept: TRUE accepts it (a cancelled edit has no text).
      KeepEdit(header);
      return reinterpret_cast<const NMLVDISPINFOW&>(header).item.pszText != nullptr ? TRUE : FALSE;
    default:
      return 0;
  }
}

LRESULT ListView::GiveText(NMHDR& header) {
  LVITEMW& item = reinterpret_cast<NMLVDISPINFOW&>(header).item;
  if (!(item.mask & LVIF_TEXT) || item.pszText == nullptr || item.cchTextMax <= 0) return 0;
  const std::wstring empty;
  // AppendRow does not compare a row's length with the column count, so a cell may be missing; it
  // then shows as empty.
  const bool known = item.iItem >= 0 && static_cast<size_t>(item.iItem) < rows_.size() &&
                     item.iSubItem >= 0 && static_cast<size_t>(item.iSubItem) < rows_[item.iItem].size();
  const std::wstring& text = known ? rows_[item.iItem][item.iSubItem] : empty;
  if (header.code == LVN_GETDISPINFOW) {
    // One place stays free for the NUL: a buffer of 4 takes "abc" from "abcdef".
    const size_t n = std::min(text.size(), static_cast<size_t>(item.cchTextMax - 1));
    std::wmemcpy(item.pszText, text.data(), n);
    item.pszText[n] = L'\0';
  } else {
    char* out = reinterpret_cast<char*>(item.pszText);
    const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), out,
                                      item.cchTextMax - 1, nullptr, nullptr);
    out[n > 0 ? n : 0] = '\0';
  }
  return 0;
}

// Typing a row's first letters selects it, as in a list that holds its own rows.
LRESULT ListView::FindRow(NMHDR& header) const {
  const NMLVFINDITEMW& find = reinterpret_cast<const NMLVFINDITEMW&>(header);
  if (!(find.lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) || find.lvfi.psz == nullptr) return -1;
  const std::wstring wanted = header.code == LVN_ODFINDITEMW
                                  ? std::wstring(find.lvfi.psz)
                                  : platform::Utf8ToWide(reinterpret_cast<const char*>(find.lvfi.psz));
  const size_t count = rows_.size();
  for (size_t step = 0; step < count; ++step) {
    // The search starts at iStart and wraps round, visiting each row once: with 5 rows and a start
    // of 3 the order is 3, 4, 0, 1, 2.
    const size_t row = (static_cast<size_t>(std::max(find.iStart, 0)) + step) % count;
    const std::wstring& text = rows_[row][0];
    // A partial search compares only as many characters as were typed, so "me" finds "Menu"; a
    // whole one needs equal length too. Both ignore case.
    const bool whole = !(find.lvfi.flags & LVFI_PARTIAL);
    if (whole ? _wcsicmp(text.c_str(), wanted.c_str()) == 0
              : _wcsnicmp(text.c_str(), wanted.c_str(), wanted.size()) == 0) {
      return static_cast<LRESULT>(row);
    }
  }
  return -1;
}

void ListView::KeepEdit(const NMHDR& header) {
  const LVITEMW& item = reinterpret_cast<const NMLVDISPINFOW&>(header).item;
  // A null text is a cancelled edit, and the row keeps its old text.
  if (item.pszText == nullptr || item.iItem < 0 || static_cast<size_t>(item.iItem) >= rows_.size()) return;
  rows_[item.iItem][0] = header.code == LVN_ENDLABELEDITW
                             ? std::wstring(item.pszText)
                             : platform::Utf8ToWide(reinterpret_cast<const char*>(item.pszText));
}

}  // namespace zond::ui
