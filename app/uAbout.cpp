/*
 * Builds a small dialog from layout constants and routes its control events to methods.
 * BuildFromLayout creates the window and its controls and connects the callbacks; FormCreate then
 * fills in the title and the icon, so it needs those controls to exist. A click on the link goes
 * through the static pointer shell_open, which all instances share and which can be replaced.
 */
#include "app/uAbout.h"

#include <shellapi.h>

#include <cstdio>

#include "app/about_texts.h"
#include "app/ui/application.h"

namespace zond {

TpAbout* pAbout = nullptr;
TpAbout::ShellOpen TpAbout::shell_open = &TpAbout::OpenWithShell;

namespace {

constexpr BYTE kRussianCharset = RUSSIAN_CHARSET;
constexpr COLORREF kLinkBlue = RGB(0, 0, 255);

const ui::FormLayout kAboutLayout{
    .class_name = "TpAbout",
    .caption = "About",
    .client_width = 329,
    .client_height = 127,
    .minimize_box = false,
    .font = {.face = "Tahoma", .height = -11, .charset = DEFAULT_CHARSET},
    .placement = ui::Placement::kMainFormCenter,
};

const ui::FontSettings kTitleFont{.face = "Tahoma", .height = -16, .charset = kRussianCharset};
const ui::FontSettings kTextFont{.face = "Tahoma", .height = -11, .charset = kRussianCharset};
const ui::FontSettings kLinkFont{.face = "Tahoma", .height = -11, .charset = kRussianCharset, .color = kLinkBlue};

const ui::Bounds kIconBounds{16, 21, 33, 33};
// The labels take the size of their text, so only the position counts here and the width and
// height stay 0.
const ui::Bounds kAppNameAt{63, 16, 0, 0};
const ui::Bounds kCopyrightAt{64, 38, 0, 0};
const ui::Bounds kWebAt{64, 56, 0, 0};
const ui::Bounds kWebSiteAt{96, 56, 0, 0};
const ui::Bounds kSeparatorBounds{8, 88, 313, 9};
const ui::ControlLayout kOkLayout{{248, 96, 75, 25}, 0};

}  // namespace

void TpAbout::BuildFromLayout() {
  const ui::Form* main = app().main_form();
  // The main form becomes the owner, which keeps this window above it. Without a main form, or
  // when this form is the main one, there is no owner.
  CreateFromLayout(kAboutLayout, main != nullptr && main != this ? main->hwnd() : nullptr);
  pIcon.Create(*this, kIconBounds);
  pWeb.Create(*this, kWebAt, "Web :", {.font = kTextFont});
  pCopyright.Create(*this, kCopyrightAt, kAuthorshipLine, {.font = kTextFont});
  pWebSite.Create(*this, kWebSiteAt, kWebAddress,
                  {.font = kLinkFont, .cursor = reinterpret_cast<LPCSTR>(IDC_HAND)});
  pAppName.Create(*this, kAppNameAt, "", {.font = kTitleFont});
  pBtnOk.Create(*this, kOkLayout, "OK");
  pSeparator.Create(*this, kSeparatorBounds);

  pWebSite.on_click = [this](ui::Label& sender) { pWebSiteClick(sender); };
  pWebSite.on_mouse_enter = [this](ui::Label& sender) { pWebSiteMouseEnter(sender); };
  pWebSite.on_mouse_leave = [this](ui::Label& sender) { pWebSiteMouseLeave(sender); };
  pBtnOk.on_click = [this](ui::PushButton& sender) { pBtnOkClick(sender); };
}

void TpAbout::FormCreate() {
  char title[256];
  // Cuts a title longer than 255 bytes.
  std::snprintf(title, sizeof title, "%s", app().title().c_str());
  pAppName.SetText(title);
  pIcon.SetIcon(LoadIconA(GetModuleHandleA(nullptr), "MAINICON"));
}

void TpAbout::OpenWithShell(const std::string& address) {
  // The result is not examined: whatever the shell cannot open, it reports itself.
  ShellExecuteA(nullptr, nullptr, address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TpAbout::pWebSiteClick(ui::Label& sender) {
  // Handles what is already queued, such as repaints, before the shell call, which may take a
  // while.
  app().ProcessMessages();
  shell_open(sender.Text());
}

void TpAbout::pWebSiteMouseEnter(ui::Label& sender) { sender.SetUnderlined(true); }

void TpAbout::pWebSiteMouseLeave(ui::Label& sender) { sender.SetUnderlined(false); }

// Sets no result of its own, so OK ends a modal showing just as the close button does.
void TpAbout::pBtnOkClick(ui::PushButton& /*sender*/) { Close(); }

}  // namespace zond
