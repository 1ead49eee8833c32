#include "app/ui/list_view.h"

#include <commctrl.h>

#include "platform/wide_text.h"

namespace zond::ui {

void ListView::Create(Form& form, const ControlLayout& layout,
                      const std::vector<ListColumn>& columns) {
  CreateChild(form, WC_LISTVIEWA, LVS_REPORT | LVS_SINGLESEL | LVS_EDITLABELS, WS_EX_CLIENTEDGE,
              layout, "", true);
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
  column.cchTextMax = sizeof caption;
  SendMessageA(hwnd(), LVM_GETCOLUMNA, index, reinterpret_cast<LPARAM>(&column));
  return {caption, column.cx};
}

void ListView::Clear() { ListView_DeleteAllItems(hwnd()); }

void ListView::AppendRow(const std::vector<std::string>& texts) {
  if (texts.empty()) return;
  std::vector<std::wstring> wide;
  for (const std::string& text : texts) wide.push_back(platform::Utf8ToWide(text));
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = RowCount();
  item.pszText = wide[0].data();
  const int row = static_cast<int>(SendMessageW(hwnd(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  for (size_t column = 1; column < wide.size(); ++column) {
    LVITEMW sub{};
    sub.iSubItem = static_cast<int>(column);
    sub.pszText = wide[column].data();
    SendMessageW(hwnd(), LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&sub));
  }
}

int ListView::RowCount() const { return ListView_GetItemCount(hwnd()); }

std::string ListView::ItemText(int row, int column) const {
  wchar_t text[1024] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = 1024;
  SendMessageW(hwnd(), LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
  return platform::WideToUtf8(text);
}

LRESULT ListView::OnNotify(const NMHDR& header) {
  // An edited first-column text is kept: TRUE accepts it (a cancelled edit has no text).
  if (header.code == LVN_ENDLABELEDITA || header.code == LVN_ENDLABELEDITW) {
    const auto& info = reinterpret_cast<const NMLVDISPINFOA&>(header);
    return info.item.pszText != nullptr ? TRUE : FALSE;
  }
  return 0;
}

}  // namespace zond::ui
