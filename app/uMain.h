// The main window TpMain: the name hash tester (pHashString, pStrHash; what it shows:
// app/hash_tester_text.h), the entry list pReport, the status bar pBar, the menu and the open
// dialog OD. It loads the name base
// (a failed load keeps the previous base working) and is the view of the unpack run started by
// File > Open. pMain is set before FormCreate runs; the application object owns the window.
#pragma once

#include <memory>
#include <string>

#include "app/run_display.h"
#include "app/ui/edit_box.h"
#include "app/ui/form.h"
#include "app/ui/list_view.h"
#include "app/ui/main_menu.h"
#include "app/ui/open_dialog.h"
#include "app/ui/status_bar.h"
#include "archive/unpack/window_unpack.h"
#include "namebase/name_base.h"
#include "platform/text.h"

namespace zond {

inline constexpr char kVersionText[] = "v0.0.1 [r2]";
inline constexpr char kBaseRecordsText[] = "Base Records: ";
inline constexpr int kBaseRecordsPanel = 0;
inline constexpr int kEntryPanel = 1;
inline constexpr int kVersionPanel = 2;

class TpMain : public ui::Form, public UnpackView {
 public:
  explicit TpMain(ui::Application& app, std::string name_base_path = DefaultNameBasePath());

  void BuildFromLayout() override;
  void FormCreate() override;

  void pHashStringChange(ui::EditBox& sender);
  void Open1Click(ui::MenuItem& sender);
  void Exit1Click(ui::MenuItem& sender);
  void ReloadBase1Click(ui::MenuItem& sender);
  void About1Click(ui::MenuItem& sender);

  // Builds a new name base from the file, swaps it in only when complete and writes panel 0;
  // Tools > Reload Base is disabled meanwhile. Fails with "Cannot open file "%s". %s".
  void LoadNameBase();
  // The name of the hash as the run shows it and writes its file: a name that is UTF-8 as
  // UTF-8, any other through the system's code page (the hash is over the base's bytes).
  std::string ResolveEntryName(uint32_t hash) const;

  // The unpack run's view.
  void ClearRows() override;
  void SetCaption(const std::string& text) override;
  void SetStatus(const std::string& text) override;
  void AppendRow(const EntryRow& row) override;
  void ShowMessage(const std::string& text, const std::string& title, BoxIcon icon) override;
  void ProcessMessages() override;
  void ProcessMessagesInsideEntry() override { ProcessMessages(); }

  ui::OpenDialog OD{"Open ZOND archive", "Halvorn Archives (*.ZOND)|*.zond"};
  ui::StatusBar pBar;
  ui::EditBox pHashString;
  ui::EditBox pStrHash;
  ui::ListView pReport;
  ui::MainMenu pMenu;
  ui::MenuItem File1{"File"}, Open1{"Open"}, N1{"-"}, Exit1{"Exit"};
  ui::MenuItem Help1{"Help"}, About1{"About"};
  ui::MenuItem ools1{"Tools"}, ReloadBase1{"Reload Base"};

 private:
  std::string name_base_path_;
  // The system's code page, for the hash tester's second hash.
  std::string code_page_name_;
  platform::TextEncoder code_page_;
  RunDisplay display_{*this, pBar, kEntryPanel, pReport};
  std::shared_ptr<const NameBase> name_base_ = std::make_shared<const NameBase>();
};

extern TpMain* pMain;

}  // namespace zond
