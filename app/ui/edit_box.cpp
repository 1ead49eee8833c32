/*
 * Makes a single-line system edit control and turns the EN_CHANGE code that the form reflects into
 * a call of on_change, when one is set.
 */
#include "app/ui/edit_box.h"

namespace zond::ui {

void EditBox::Create(Form& form, const ControlLayout& layout, const Options& options) {
  const DWORD style = ES_LEFT | ES_AUTOHSCROLL | (options.read_only ? ES_READONLY : 0);
  CreateChild(form, "EDIT", style, WS_EX_CLIENTEDGE, layout, "", true, /*unicode=*/true);
}

void EditBox::OnCommand(WORD code) {
  if (code == EN_CHANGE && on_change) on_change(*this);
}

}  // namespace zond::ui
