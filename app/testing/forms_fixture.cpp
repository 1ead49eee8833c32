/*
 * Sets up and takes down the application for a test; MakeForms must run before Choose, which posts
 * to nothing and needs pMain's window.
 */
#include "app/testing/forms_fixture.h"

#include "archive/unpack/window_unpack.h"
#include "platform/files.h"
#include "platform/testing/test_folder.h"

namespace zond::testing {

void FormsTest::MakeForms(const std::optional<std::string>& name_base) {
  if (name_base) {
    platform::MakeFolder(temp / "Projects");
    WriteFileBytes(name_base_path, *name_base);
  }
  app = std::make_unique<ui::Application>();
  app->Initialize();
  app->SetTitle(kApplicationTitle);
  // Has to exist before the windows are made; its boxes are copied out before it goes.
  DialogCatcher catcher;
  catcher.on_box = [this](const CaughtBox&) { main_visible_at_box = pMain->Visible(); };
  app->CreateForm(pMain, name_base_path);
  app->CreateForm(pAbout);
  startup_boxes = catcher.boxes();
}

void FormsTest::TearDown() {
  app.reset();
  pMain = nullptr;
  pAbout = nullptr;
}

// SendMessage returns only after the command, including a modal showing, has ended.
void FormsTest::Choose(const ui::MenuItem& item) {
  SendMessageA(pMain->hwnd(), WM_COMMAND, MAKEWPARAM(item.id(), 0), 0);
}

}  // namespace zond::testing
