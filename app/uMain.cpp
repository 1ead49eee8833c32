#include "app/uMain.h"

#include <utility>

#include "app/hash_tester_text.h"
#include "app/uAbout.h"
#include "app/ui/application.h"
#include "app/ui/error_box.h"
#include "archive/output/direct_output.h"
#include "archive/output/output_path.h"
#include "namebase/hash_name.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/work_pauses.h"

namespace zond {

TpMain* pMain = nullptr;

namespace {

const ui::FormLayout kMainLayout{
    .class_name = "TpMain",
    .caption = "",
    .client_width = 673,
    .client_height = 462,
    .minimize_box = true,
    .font = {.face = "Tahoma", .height = -11, .charset = DEFAULT_CHARSET},
    .placement = ui::Placement::kDesktopCenter,
};

const ui::ControlLayout kHashStringLayout{{8, 8, 561, 21}, 1};
const ui::ControlLayout kStrHashLayout{{576, 8, 89, 21}, 2};
const ui::ControlLayout kReportLayout{{8, 38, 657, 400}, 3};
const ui::Bounds kBarBounds{0, 443, 673, 19};
const std::vector<int> kPanelWidths{150, 400, 50};
const std::vector<ui::ListColumn> kReportColumns{
    {"Hash / FileName", 395}, {"Offset", 80}, {"ZSize", 80}, {"Size", 80}};

}  // namespace

TpMain::TpMain(ui::Application& app, std::string name_base_path)
    : ui::Form(app),
      name_base_path_(std::move(name_base_path)),
      code_page_name_("cp" + std::to_string(GetACP())),
      code_page_(code_page_name_) {}

void TpMain::BuildFromLayout() {
  CreateFromLayout(kMainLayout);
  pMenu.Create(*this, {{&File1, {&Open1, &N1, &Exit1}}, {&ools1, {&ReloadBase1}}, {&Help1, {&About1}}});
  pBar.Create(*this, kBarBounds, kPanelWidths);
  pHashString.Create(*this, kHashStringLayout, {.read_only = false});
  pStrHash.Create(*this, kStrHashLayout, {.read_only = true});
  pReport.Create(*this, kReportLayout, kReportColumns);

  pHashString.on_change = [this](ui::EditBox& sender) { pHashStringChange(sender); };
  Open1.on_click = [this](ui::MenuItem& sender) { Open1Click(sender); };
  Exit1.on_click = [this](ui::MenuItem& sender) { Exit1Click(sender); };
  ReloadBase1.on_click = [this](ui::MenuItem& sender) { ReloadBase1Click(sender); };
  About1.on_click = [this](ui::MenuItem& sender) { About1Click(sender); };
}

// Runs while the window is still hidden; reaches the window through pMain, which the
// application set before building it.
void TpMain::FormCreate() {
  pMain->SetCaption(app().title());
  pMain->pBar.SetPanelText(kVersionPanel, kVersionText);
  pMain->LoadNameBase();
}

void TpMain::LoadNameBase() {
  ui::DisabledWhile no_second_build(ReloadBase1);
  const auto pause = [this] { app().ProcessMessages(); };
  // Also while the base it replaces goes: its memory is given back in pieces (a base of
  // millions of lines takes longer than the window may keep a message waiting).
  const platform::WorkPauses pausing(pause);
  std::shared_ptr<const NameBase> replaced =
      std::exchange(name_base_, std::make_shared<const NameBase>(LoadNameBaseFile(name_base_path_, pause)));
  pBar.SetPanelText(kBaseRecordsPanel, kBaseRecordsText + std::to_string(name_base_->RecordCount()));
  replaced.reset();
  app().ProcessMessages();
}

std::string TpMain::ResolveEntryName(uint32_t hash) const {
  // A copy: a reload during the lookup's caller keeps this base alive until it returns.
  const std::shared_ptr<const NameBase> base = name_base_;
  return platform::NameAsPathText(base->ResolveEntryName(hash));
}

void TpMain::pHashStringChange(ui::EditBox& sender) {
  pStrHash.SetText(HashTesterText(sender.Text(), code_page_, code_page_name_));
}

void TpMain::Open1Click(ui::MenuItem& /*sender*/) {
  OD.SetInitialDir(platform::ExecutableFolder());
  if (!OD.Execute(hwnd())) return;
  ui::DisabledWhile no_second_run(Open1);
  const RunDisplay::Session showing(display_);  // shows everything before a failure's box
  // Into a folder beside the archive, named after it; no entry may replace the archive itself.
  const std::string archive = OD.file_name();
  DirectOutput output(OutputRoot(archive), platform::ReadOnlyFiles::kKept,
                      platform::IdentityOf(archive));
  RunUnpack(FileToUnpack(archive), *this, [this](uint32_t hash) { return ResolveEntryName(hash); },
            output);
}

void TpMain::Exit1Click(ui::MenuItem& /*sender*/) { app().Terminate(); }

void TpMain::ReloadBase1Click(ui::MenuItem& /*sender*/) { LoadNameBase(); }

void TpMain::About1Click(ui::MenuItem& /*sender*/) { pAbout->ShowModal(); }

void TpMain::ClearRows() { pReport.Clear(); }

void TpMain::SetCaption(const std::string& text) { display_.SetCaption(text); }

void TpMain::SetStatus(const std::string& text) { display_.SetStatus(text); }

void TpMain::AppendRow(const EntryRow& row) {
  pReport.AppendRow({row.name, row.offset, row.zsize, row.size});
}

void TpMain::ShowMessage(const std::string& text, const std::string& title, BoxIcon icon) {
  display_.ShowAll();
  const UINT icon_flag = icon == BoxIcon::kError ? MB_ICONERROR : MB_ICONINFORMATION;
  ui::ShowMessageBox(hwnd(), text, title, MB_OK | icon_flag);
}

void TpMain::ProcessMessages() {
  if (!display_.PauseDue()) return;
  app().ProcessMessages();
  display_.Resume();
}

}  // namespace zond
