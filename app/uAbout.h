// The About window TpAbout: the application icon and title, the authorship line and a link
// label that opens its own text through the shell. Made hidden at start-up and shown modally
// by Help > About; every way of closing it ends the showing with the cancel result.
#pragma once

#include <string>

#include "app/ui/bevel.h"
#include "app/ui/form.h"
#include "app/ui/image.h"
#include "app/ui/label.h"
#include "app/ui/push_button.h"

namespace zond {

class TpAbout : public ui::Form {
 public:
  explicit TpAbout(ui::Application& app) : ui::Form(app) {}

  void BuildFromLayout() override;
  void FormCreate() override;

  void pWebSiteClick(ui::Label& sender);
  void pWebSiteMouseEnter(ui::Label& sender);
  void pWebSiteMouseLeave(ui::Label& sender);
  void pBtnOkClick(ui::PushButton& sender);

  ui::Image pIcon;
  ui::Label pWeb;
  ui::Label pCopyright;
  ui::Label pWebSite;
  ui::Label pAppName;
  ui::PushButton pBtnOk;
  ui::Bevel pSeparator;

  // How the link's text is handed to the system shell; tests put a recorder here.
  using ShellOpen = void (*)(const std::string& address);
  static ShellOpen shell_open;
  static void OpenWithShell(const std::string& address);
};

extern TpAbout* pAbout;

}  // namespace zond
