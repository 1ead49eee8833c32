// Test fixture: a fresh application object with the application title, its two windows made
// as the start-up sequence makes them (pMain, then pAbout), over a name base file in a
// temporary folder. Boxes shown while the windows are made are caught and kept.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/testing/dialog_catcher.h"
#include "app/uAbout.h"
#include "app/uMain.h"
#include "app/ui/application.h"
#include "platform/testing/test_folder.h"

namespace zond::testing {

class FormsTest : public ::testing::Test {
 protected:
  // Writes the name base (none when `name_base` is empty) and makes both windows.
  void MakeForms(const std::optional<std::string>& name_base);
  void TearDown() override;
  // Sends a menu command as choosing the item does.
  void Choose(const ui::MenuItem& item);

  TestFolder temp;
  std::string name_base_path = temp / "Projects/FileNames.list";
  std::unique_ptr<ui::Application> app;
  std::vector<CaughtBox> startup_boxes;
  bool main_visible_at_box = false;
};

}  // namespace zond::testing
