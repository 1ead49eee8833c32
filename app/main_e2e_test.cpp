// End to end: a copy of the real HalvornZondUnpacker.exe with DulmLib.dll and a name base at
// Projects\FileNames.list beside it, driven from this process through its real menu and its
// real open dialog, unpacking an archive built here.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "app/testing/child_process.h"
#include "app/testing/dialog_catcher.h"
#include "app/testing/window_driver.h"
#include "archive/testing/archive_builder.h"
#include "archive/testing/zlib_fixtures.h"
#include "namebase/hash_name.h"
#include "platform/files.h"
#include "platform/testing/test_folder.h"
#include "platform/wide_text.h"

namespace zond {
namespace {

using testing::ChildProcess;
using testing::RemoteReader;
using testing::WaitForProcessWindow;
using testing::WindowText;

// A folder of its own with copies of the exe and DulmLib.dll, as a user installs them.
class ExeTest : public ::testing::Test {
 protected:
  // The three files are taken from the folder this test program runs from, so they must lie beside
  // it. A fatal failure here keeps the test body from running.
  void SetUp() override {
    const std::string here = platform::ExecutableFolder();
    for (const char* file : {"HalvornZondUnpacker.exe", "DulmLib.dll", "zond.exe"}) {
      ASSERT_TRUE(CopyFileA((here + file).c_str(), (temp / file).c_str(), FALSE)) << file;
    }
  }
  // gtest makes a new fixture for each test, so tests do not see each other's files.
  testing::TestFolder temp;
};

TEST_F(ExeTest, AMissingNameBaseIsReportedBeforeTheMainWindowOpensWithPanelZeroEmpty) {
  const ChildProcess program(testing::Quoted(temp / "HalvornZondUnpacker.exe"), temp.path());
  ASSERT_TRUE(program.ok());
  const HWND box = WaitForProcessWindow(program.process(), "#32770", "Halvorn ZOND Unpacker");
  ASSERT_NE(box, nullptr);
  // Only the beginning is compared: rfind from position 0 can match nowhere else, so what follows
  // the path and the full stop is left open.
  const std::string start = "Cannot open file \"" + (temp / "Projects/FileNames.list") + "\". ";
  EXPECT_EQ(testing::MessageBoxText(box).rfind(start, 0), 0u);
  // The box is still open, so a main window visible now would have come too early. The limit is 0
  // because waiting for a window that should not come only costs time.
  EXPECT_EQ(WaitForProcessWindow(program.process(), "TpMain", "Halvorn ZOND Unpacker", 0), nullptr);
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  const HWND main = WaitForProcessWindow(program.process(), "TpMain", "Halvorn ZOND Unpacker");
  ASSERT_NE(main, nullptr);
  RemoteReader reader(program.process());
  const HWND bar = FindWindowExA(main, nullptr, STATUSCLASSNAMEA, nullptr);
  EXPECT_EQ(reader.StatusText(bar, 0), "");
  EXPECT_EQ(reader.StatusText(bar, 2), "v0.0.1 [r2]");
  PostMessageA(main, WM_CLOSE, 0, 0);
  // ExitCode gives -1 when the program still runs after the 30 seconds, so this checks both that
  // it ends and how.
  EXPECT_EQ(program.ExitCode(30000), 0);
}

TEST_F(ExeTest, UnpacksAnArchiveChosenThroughTheMenuAndTheOpenDialog) {
  ASSERT_TRUE(platform::MakeFolder(temp / "Projects"));
  // Two names for the three entries below: 0xDEADBEEF stands for an entry whose name is not in the
  // base. One name uses a backslash and one uses slashes, so both separators are covered.
  testing::WriteFileBytes(temp / "Projects/FileNames.list", "sfx\\door.wav\r\nmaps/one/level.map\r\n");
  ASSERT_TRUE(platform::MakeFolder(temp / "data"));
  const std::string level = testing::CompressibleBytes(120000);
  testing::ArchiveBuilder builder;
  builder.AddStored(HashName("sfx\\door.wav"), "RIFF door")
      .AddCompressed(HashName("maps/one/level.map"), testing::ZlibCompress(level), level.size())
      .AddStored(0xDEADBEEF, "?");
  builder.WriteFile(temp / "data/world.zond");
  // The expected offsets and packed sizes are taken from the builder, because the packed size of
  // the level depends on what zlib makes of it.
  const std::vector<EntryRecord> records = builder.Records();

  const ChildProcess program(testing::Quoted(temp / "HalvornZondUnpacker.exe"), temp.path());
  ASSERT_TRUE(program.ok());
  const HWND main = WaitForProcessWindow(program.process(), "TpMain", "Halvorn ZOND Unpacker");
  ASSERT_NE(main, nullptr);
  const HWND bar = FindWindowExA(main, nullptr, STATUSCLASSNAMEA, nullptr);
  const HWND list = FindWindowExA(main, nullptr, WC_LISTVIEWA, nullptr);
  RemoteReader reader(program.process());
  // The focus is in pHashString, the edit box at 8, 8.
  const HWND focus = testing::WaitForFocus(main);
  RECT at{};
  GetWindowRect(focus, &at);
  // The RECT is passed as two points and turned from screen coordinates into those of the main
  // window's client area, in which 8, 8 is meant.
  MapWindowPoints(HWND_DESKTOP, main, reinterpret_cast<POINT*>(&at), 2);
  EXPECT_EQ(testing::ClassOf(focus), "Edit");
  EXPECT_EQ(at.left, 8);
  EXPECT_EQ(at.top, 8);
  EXPECT_EQ(reader.StatusText(bar, 0), "Base Records: 2");
  EXPECT_EQ(reader.StatusText(bar, 2), "v0.0.1 [r2]");

  ASSERT_TRUE(testing::ChooseMenuItem(program.process(), main, 'f', 'o')) << "the File menu did not open";
  const HWND dialog = WaitForProcessWindow(program.process(), "#32770", "Open ZOND archive");
  ASSERT_NE(dialog, nullptr);
  testing::ChooseFileInOpenDialog(dialog, temp / "data/world.zond");
  const HWND box = WaitForProcessWindow(program.process(), "#32770", "Information");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(testing::MessageBoxText(box), "ZOND Archive Successfully Unpacked.");
  // The owner matters because a box owned by the main window keeps it disabled until the box is
  // answered.
  EXPECT_EQ(GetWindow(box, GW_OWNER), main);
  EXPECT_EQ(WindowText(main), "Halvorn ZOND Unpacker - [world.zond] [3/3]");
  EXPECT_EQ(reader.StatusText(bar, 1), "");
  ASSERT_EQ(ListView_GetItemCount(list), 3);
  // The columns are name, offset in hex, packed size and unpacked size. "RIFF door" is 9 bytes and
  // stored as it is, so both its sizes are 9; only the compressed level has two different ones.
  const std::vector<std::vector<std::string>> kRows = {
      {"sfx\\door.wav", Hex8(records[0].offset), "9", "9"},
      {"maps/one/level.map", Hex8(records[1].offset), std::to_string(records[1].zsize), "120000"},
      {"__Unknown/DEADBEEF", Hex8(records[2].offset), "1", "1"}};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 4; ++column) {
      EXPECT_EQ(reader.ListViewText(list, row, column), kRows[row][column]) << row << "," << column;
    }
  }
  // The list and the status bar could be read until here because the box's own message loop keeps
  // the window's thread answering.
  PostMessageA(box, WM_COMMAND, IDOK, 0);

  // The output folder is the archive's path without its extension, and a backslash in an entry's
  // name makes a folder just as a slash does.
  EXPECT_EQ(testing::ReadFileBytes(temp / "data/world/sfx/door.wav"), "RIFF door");
  EXPECT_EQ(testing::ReadFileBytes(temp / "data/world/maps/one/level.map"), level);
  EXPECT_EQ(testing::ReadFileBytes(temp / "data/world/__Unknown/DEADBEEF"), "?");

  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.ExitCode(30000), 0);
}

// zond.exe takes its arguments from the UTF-16 command line: an archive, a name base and an
// output folder in Cyrillic folders open and are written on any code page.
TEST_F(ExeTest, ZondExeTakesPathsTheCodePageCannotHold) {
  const std::string data = temp / "\xD0\xB4\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5";  // данные
  const std::string theme = "\xD1\x82\xD0\xB5\xD0\xBC\xD0\xB0.ogg";                         // тема.ogg
  ASSERT_TRUE(platform::MakeFolder(data));
  // A hex escape runs on as long as hex digits follow; the dot ends the last one here. A letter
  // from a to f in its place would be taken into the escape.
  const std::string archive = data + "\\\xD0\xB7\xD0\xB2\xD1\x83\xD0\xBA.zond";          // звук.zond
  const std::string names = data + "\\\xD0\xB8\xD0\xBC\xD0\xB5\xD0\xBD\xD0\xB0.list";  // имена.list
  testing::WriteFileBytes(names, theme + "\r\n");
  testing::ArchiveBuilder builder;
  // The second hash has no name in the list, and its leading zeros show that the file name keeps
  // all eight digits.
  builder.AddStored(HashName(theme), "ogg").AddStored(0x0000ABCD, "x");
  builder.WriteFile(archive);
  const ChildProcess zond_exe(testing::Quoted(temp / "zond.exe") + " unpack " +
                              testing::Quoted(archive) + " --names " + testing::Quoted(names) +
                              " -q");
  ASSERT_TRUE(zond_exe.ok());
  EXPECT_EQ(zond_exe.ExitCode(60000), 0);
  // The command line names no output folder, so the entries are expected beside the archive, in a
  // folder called after it without the extension.
  const std::string out = data + "\\\xD0\xB7\xD0\xB2\xD1\x83\xD0\xBA\\";
  EXPECT_EQ(testing::ReadFileBytes(out + theme), "ogg");
  EXPECT_EQ(testing::ReadFileBytes(out + "__Unknown\\0000ABCD"), "x");
}

}  // namespace
}  // namespace zond
