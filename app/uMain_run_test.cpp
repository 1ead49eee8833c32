// File > Open in the window: the real open dialog, the rows, the captions, panel 1, the
// boxes owned by the main window and the default error box, over small archives built here.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/testing/forms_fixture.h"
#include "app/testing/message_watcher.h"
#include "app/testing/window_driver.h"
#include "archive/testing/archive_builder.h"
#include "namebase/hash_name.h"
#include "platform/files.h"

namespace zond {
namespace {

using testing::ArchiveBuilder;
using testing::CaughtBox;
using testing::DialogCatcher;

const char kNameBase[] = "music/theme.ogg\r\ntext/readme.txt\r\n";
const std::string kText = "Readme of the sample archive. Readme of the sample archive.\n";

class UnpackInWindowTest : public testing::FormsTest {
 protected:
  void SetUp() override {
    MakeForms(kNameBase);
    platform::MakeFolder(temp / "data");
  }
  // Chooses File > Open and picks `archive` in the real dialog; boxes are caught and closed.
  void OpenArchive(const std::string& archive) {
    DialogCatcher catcher([&](HWND dialog) {
      if (testing::WindowText(dialog) != "Open ZOND archive") return false;
      testing::ChooseFileInOpenDialog(dialog, archive);
      if (after_choosing) after_choosing();
      return true;
    });
    catcher.on_box = [&](const CaughtBox&) { open_enabled_at_box = pMain->Open1.Enabled(); };
    Choose(pMain->Open1);
    boxes = catcher.boxes();
  }
  std::vector<std::string> Row(int row) const {
    std::vector<std::string> texts;
    for (int column = 0; column < 4; ++column) texts.push_back(pMain->pReport.ItemText(row, column));
    return texts;
  }

  // Runs once the file is chosen: what it posts is taken in the run's pauses.
  std::function<void()> after_choosing;
  std::vector<CaughtBox> boxes;
  bool open_enabled_at_box = true;
};

TEST_F(UnpackInWindowTest, ListsAndWritesEveryEntryAndEndsWithTheSuccessBox) {
  ArchiveBuilder builder;
  builder.AddStored(HashName("music/theme.ogg"), "OggS stored bytes")
      .AddCompressed(HashName("text/readme.txt"), testing::ZlibCompress(kText), kText.size())
      .AddStored(0x0000ABCD, "");
  builder.WriteFile(temp / "data/sound.zond");
  const std::vector<EntryRecord> records = builder.Records();

  OpenArchive(temp / "data/sound.zond");

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "ZOND Archive Successfully Unpacked.");
  EXPECT_EQ(boxes[0].caption, "Information");
  EXPECT_EQ(boxes[0].icon, static_cast<UINT>(MB_ICONINFORMATION));
  EXPECT_EQ(boxes[0].owner, pMain->hwnd());
  EXPECT_FALSE(open_enabled_at_box);  // one run at a time
  EXPECT_TRUE(pMain->Open1.Enabled());
  ASSERT_EQ(pMain->pReport.RowCount(), 3);
  EXPECT_EQ(Row(0), (std::vector<std::string>{"music/theme.ogg", Hex8(records[0].offset), "17", "17"}));
  EXPECT_EQ(Row(1), (std::vector<std::string>{"text/readme.txt", Hex8(records[1].offset),
                                              std::to_string(records[1].zsize), std::to_string(kText.size())}));
  EXPECT_EQ(Row(2), (std::vector<std::string>{"__Unknown/0000ABCD", Hex8(records[2].offset), "0", "0"}));
  EXPECT_EQ(pMain->Caption(), "Halvorn ZOND Unpacker - [sound.zond] [3/3]");
  EXPECT_EQ(pMain->pBar.PanelText(1), "");
  EXPECT_EQ(temp.ListFiles(), "Projects/FileNames.list\ndata/sound.zond\ndata/sound/__Unknown/0000ABCD\n"
                              "data/sound/music/theme.ogg\ndata/sound/text/readme.txt\n");
  EXPECT_EQ(testing::ReadFileBytes(temp / "data/sound/music/theme.ogg"), "OggS stored bytes");
  EXPECT_EQ(testing::ReadFileBytes(temp / "data/sound/text/readme.txt"), kText);
}

TEST_F(UnpackInWindowTest, ARejectedHeaderShowsTheErrorBoxAndTheTitleAsCaption) {
  ArchiveBuilder builder;
  builder.SetWords(1, 2).AddStored(HashName("music/theme.ogg"), "x");
  builder.WriteFile(temp / "data/bad.zond");
  pMain->AppendRow({"earlier", "00000000", "0", "0"});
  OpenArchive(temp / "data/bad.zond");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Invalid ZOND archive!");
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].icon, static_cast<UINT>(MB_ICONERROR));
  EXPECT_EQ(boxes[0].owner, pMain->hwnd());
  EXPECT_EQ(pMain->Caption(), "Halvorn ZOND Unpacker");
  EXPECT_EQ(pMain->pReport.RowCount(), 0);
  EXPECT_EQ(pMain->pBar.PanelText(1), "");
  EXPECT_FALSE(platform::FolderExists(temp / "data/bad"));
}

TEST_F(UnpackInWindowTest, AFailingEntryEndsTheRunInTheDefaultErrorBox) {
  ArchiveBuilder builder;
  builder.AddStored(HashName("music/theme.ogg"), "first")
      .AddRecord({HashName("text/readme.txt"), 0x7FFFFF00u, 64, 64});  // data past the end
  builder.WriteFile(temp / "data/cut.zond");
  OpenArchive(temp / "data/cut.zond");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Stream read error.");
  EXPECT_EQ(boxes[0].caption, "Halvorn ZOND Unpacker");
  EXPECT_EQ(boxes[0].icon, static_cast<UINT>(MB_ICONERROR));
  EXPECT_EQ(pMain->Caption(), "Halvorn ZOND Unpacker - [cut.zond] [2/2]");
  EXPECT_EQ(pMain->pBar.PanelText(1), "text/readme.txt");
  EXPECT_EQ(pMain->pReport.RowCount(), 2);
  EXPECT_EQ(testing::ReadFileBytes(temp / "data/cut/music/theme.ogg"), "first");
  EXPECT_FALSE(testing::PathExists(temp / "data/cut/text/readme.txt"));  // no partial file
  EXPECT_TRUE(pMain->Open1.Enabled());
}

TEST_F(UnpackInWindowTest, ExitDuringARunLetsTheRunFinishWithItsBoxAndThenEnds) {
  ArchiveBuilder builder;
  builder.AddStored(HashName("music/theme.ogg"), "a").AddStored(HashName("text/readme.txt"), "b");
  builder.WriteFile(temp / "data/two.zond");
  after_choosing = [] { PostMessageA(pMain->hwnd(), WM_COMMAND, pMain->Exit1.id(), 0); };
  int rows_at_exit = -1;
  testing::MessageWatcher watcher([&](const MSG& msg) {
    if (msg.message == WM_COMMAND && msg.wParam == pMain->Exit1.id()) rows_at_exit = pMain->pReport.RowCount();
  });
  OpenArchive(temp / "data/two.zond");
  EXPECT_EQ(rows_at_exit, 1);  // chosen between the two entries
  EXPECT_TRUE(app->terminated());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "ZOND Archive Successfully Unpacked.");
  EXPECT_EQ(pMain->pReport.RowCount(), 2);
  EXPECT_EQ(testing::ReadFileBytes(temp / "data/two/text/readme.txt"), "b");
}

TEST_F(UnpackInWindowTest, AboutDuringARunIsModalAndTheRunResumesWhenItCloses) {
  ArchiveBuilder builder;
  builder.AddStored(HashName("music/theme.ogg"), "a").AddStored(HashName("text/readme.txt"), "b");
  builder.WriteFile(temp / "data/two.zond");
  after_choosing = [] {
    PostMessageA(pMain->hwnd(), WM_COMMAND, pMain->About1.id(), 0);
    PostMessageA(pAbout->hwnd(), WM_CLOSE, 0, 0);  // taken by the About box's modal loop
  };
  int rows_while_about = -1;
  testing::MessageWatcher watcher([&](const MSG& msg) {
    if (msg.message == WM_CLOSE && msg.hwnd == pAbout->hwnd() && pAbout->Visible()) {
      rows_while_about = pMain->pReport.RowCount();
    }
  });
  OpenArchive(temp / "data/two.zond");
  EXPECT_EQ(rows_while_about, 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "ZOND Archive Successfully Unpacked.");
  EXPECT_EQ(pMain->pReport.RowCount(), 2);
  EXPECT_FALSE(app->terminated());
}

TEST_F(UnpackInWindowTest, ANameThatWouldLeaveTheOutputFolderEndsTheRunAndWritesNothingThere) {
  testing::WriteFileBytes(name_base_path, "..\\evil.txt\r\n");
  Choose(pMain->ReloadBase1);
  ArchiveBuilder builder;
  builder.AddStored(HashName("..\\evil.txt"), "evil");
  builder.WriteFile(temp / "data/evil.zond");
  OpenArchive(temp / "data/evil.zond");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Unsafe file name \"..\\evil.txt\"");  // ends in '"': no full stop
  EXPECT_EQ(boxes[0].caption, "Halvorn ZOND Unpacker");
  EXPECT_EQ(pMain->pReport.RowCount(), 1);
  EXPECT_FALSE(testing::PathExists(temp / "data/evil.txt"));
}

// An entry whose file would be the archive being read (here a hard link to it in the output
// folder) ends the run in the error box and leaves the archive whole.
TEST_F(UnpackInWindowTest, AnEntryThatIsTheOpenArchiveEndsTheRunAndKeepsTheArchive) {
  ArchiveBuilder builder;
  builder.AddStored(HashName("music/theme.ogg"), "would replace the archive");
  builder.WriteFile(temp / "data/game.zond");
  const std::string original = testing::ReadFileBytes(temp / "data/game.zond");
  platform::MakeFolder(temp / "data/game");
  platform::MakeFolder(temp / "data/game/music");
  std::error_code made;
  std::filesystem::create_hard_link(temp / "data/game.zond", temp / "data/game/music/theme.ogg",
                                    made);
  if (made) GTEST_SKIP() << "no hard links here: " << made.message();
  OpenArchive(temp / "data/game.zond");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind("Cannot create file \"", 0), 0u) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("theme.ogg\". It is the archive being unpacked."), std::string::npos)
      << boxes[0].text;
  EXPECT_EQ(testing::ReadFileBytes(temp / "data/game.zond"), original);
}

}  // namespace
}  // namespace zond
