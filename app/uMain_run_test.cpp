// File > Open in the window: the real open dialog, the rows, the captions, panel 1, the
// boxes owned by the main window and the default error box, over small archives built here.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "app/testing/forms_fixture.h"
#include "app/testing/message_watcher.h"
#include "app/testing/window_driver.h"
#include "archive/testing/archive_builder.h"
#include "archive/testing/zlib_fixtures.h"
#include "namebase/hash_name.h"
#include "namebase/testing/utf16_bytes.h"
#include "platform/files.h"
#include "platform/testing/test_folder.h"
#include "platform/wide_text.h"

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

// Probes the main window from another thread as the system and other programs do, while the
// window's run is inside its one entry (the caption names entry 1/1, and no box has disabled
// the window; both read without a message): a sent message, counted only when its answer came
// while the entry was still running, and a posted one stamped with its time and the prober's
// mark, every 5 ms, until stopped. How long the answers take is printed, not judged: a time
// bound fails on any loaded machine, and speed is the benchmarks' to measure.
class Prober {
 public:
  Prober(HWND target, WPARAM mark) : target_(target), mark_(mark), thread_([this] { Run(); }) {}
  ~Prober() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int sent = 0, unanswered = 0;
  DWORD slowest_answer = 0;  // shown, not judged

 private:
  bool InTheEntry() const {
    wchar_t caption[256] = {};
    InternalGetWindowText(target_, caption, 256);
    const std::wstring text = caption;
    return IsWindowEnabled(target_) && text.size() > 5 && text.compare(text.size() - 5, 5, L"[1/1]") == 0;
  }
  void Run() {
    while (!stop_) {
      if (!InTheEntry()) {
        Sleep(1);
        continue;
      }
      DWORD_PTR result = 0;
      const DWORD asked = GetTickCount();
      const bool answered = SendMessageTimeoutW(target_, WM_NULL, 0, 0, SMTO_NORMAL, kPatience, &result) != 0;
      // Not counted: the test stopped listening (it waits for this thread), or the entry ended
      // meanwhile (a box is being made), so a window that answers only between entries is never
      // counted as answering.
      if (stop_ || !InTheEntry()) continue;
      ++sent;
      if (!answered) ++unanswered;
      slowest_answer = std::max<DWORD>(slowest_answer, GetTickCount() - asked);
      PostMessageW(target_, kStamped, mark_, static_cast<LPARAM>(GetTickCount()));
      Sleep(5);
    }
  }
  HWND target_;
  WPARAM mark_;
  std::atomic<bool> stop_{false};
  std::thread thread_;

 public:
  static constexpr UINT kStamped = WM_APP + 7;
  static constexpr UINT kPatience = 5000;  // ms: far past any pause, short of a hung test
};

// One entry of hundreds of megabytes: the window answers inside it, not only between entries.
TEST_F(UnpackInWindowTest, TheWindowAnswersDuringOneLargeEntry) {
  // The stored entry's data is a hole of the archive file (written sparse), so the test needs
  // no memory for it. Its copy is kept to 192 MiB: a disk that falls behind makes the system
  // hold a single write for longer than any pause can help (the window waits in that write).
  // (The discarding after an entry's size is bounded by the trailer search, so it is short.)
  const uint32_t kInflated = 128u << 20, kStored = 192u << 20;
  const struct {
    const char* kind;
    std::function<void(ArchiveBuilder&)> add;
  } kCases[] = {
      {"inflation", [&](ArchiveBuilder& b) { b.AddCompressed(HashName("text/readme.txt"), testing::ZlibCompressZeros(kInflated), kInflated); }},
      {"stored copy", [&](ArchiveBuilder& b) {
         b.AddRecord({HashName("music/theme.ogg"), 4096, kStored, kStored}).PlaceData(4096 + kStored - 1, "s");
       }},
  };
  WPARAM mark = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kind);
    ArchiveBuilder builder;
    c.add(builder);
    builder.WriteFile(temp / "data/large.zond");
    DWORD slowest_post = 0;
    int posts = 0;
    ++mark;  // a message the last case's prober left in the queue is not this one's
    testing::MessageWatcher watcher([&](const MSG& msg) {
      if (msg.message != Prober::kStamped || msg.wParam != mark) return;
      ++posts;
      slowest_post = std::max<DWORD>(slowest_post, GetTickCount() - static_cast<DWORD>(msg.lParam));
    });
    std::unique_ptr<Prober> prober;
    pMain->SetCaption("before the run");  // not the last case's [1/1]
    after_choosing = [&] { prober = std::make_unique<Prober>(pMain->hwnd(), mark); };
    OpenArchive(temp / "data/large.zond");
    ASSERT_NE(prober, nullptr);
    prober->Stop();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "ZOND Archive Successfully Unpacked.");
    EXPECT_GE(prober->sent, 3) << "the entry was too short to show anything";
    EXPECT_EQ(prober->unanswered, 0) << "of " << prober->sent;
    EXPECT_GE(posts, 2);
    std::printf("[ %s ] slowest answer %lu ms, slowest posted message %lu ms\n", c.kind,
                static_cast<unsigned long>(prober->slowest_answer), static_cast<unsigned long>(slowest_post));
    after_choosing = nullptr;
  }
}

// File > Exit taken inside an entry (its file not yet there): the entry and the run go on to
// the success box, then the application ends.
TEST_F(UnpackInWindowTest, ExitInsideALargeEntryLetsTheRunFinishAndThenEnds) {
  const uint32_t kSize = 256u << 20;
  ArchiveBuilder builder;
  builder.AddCompressed(HashName("text/readme.txt"), testing::ZlibCompressZeros(kSize), kSize);
  builder.WriteFile(temp / "data/big.zond");
  after_choosing = [] { PostMessageA(pMain->hwnd(), WM_COMMAND, pMain->Exit1.id(), 0); };
  int taken = 0;
  bool file_there_at_exit = true;
  testing::MessageWatcher watcher([&](const MSG& msg) {
    if (msg.message != WM_COMMAND || msg.wParam != pMain->Exit1.id()) return;
    ++taken;
    file_there_at_exit = testing::PathExists(temp / "data/big/text/readme.txt");
  });
  OpenArchive(temp / "data/big.zond");
  EXPECT_EQ(taken, 1);
  EXPECT_FALSE(file_there_at_exit);
  EXPECT_TRUE(app->terminated());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "ZOND Archive Successfully Unpacked.");
  EXPECT_EQ(testing::ReadFileBytes(temp / "data/big/text/readme.txt").size(), kSize);
}

// A timer's message comes after the quit request in the same pause: About is chosen then.
bool quit_taken_before_about = false;
void CALLBACK ChooseAboutAfterTheQuit(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  quit_taken_before_about = pMain->app().terminated();
  PostMessageA(pMain->hwnd(), WM_COMMAND, pMain->About1.id(), 0);
  PostMessageA(pAbout->hwnd(), WM_NULL, 0, 0);
  PostMessageA(pAbout->hwnd(), WM_CLOSE, 0, 0);
}

// A quit request taken during a run, and then Help > About: the box stays until the user
// closes it, and the application ends after the run.
TEST_F(UnpackInWindowTest, AnAboutOpenedAfterAQuitRequestStaysShownUntilClosed) {
  ArchiveBuilder builder;
  builder.AddStored(HashName("music/theme.ogg"), "a").AddStored(HashName("text/readme.txt"), "b");
  builder.WriteFile(temp / "data/two.zond");
  quit_taken_before_about = false;
  after_choosing = [] {
    PostMessageA(pMain->hwnd(), WM_COMMAND, pMain->Exit1.id(), 0);
    SetTimer(nullptr, 0, 1, &ChooseAboutAfterTheQuit);
  };
  bool shown_until_closed = false;
  testing::MessageWatcher watcher([&](const MSG& msg) {
    if (msg.message == WM_CLOSE && msg.hwnd == pAbout->hwnd()) {
      shown_until_closed = pAbout->Visible() && pAbout->modal_result() == ui::kModalNone;
    }
  });
  OpenArchive(temp / "data/two.zond");
  EXPECT_TRUE(quit_taken_before_about);
  EXPECT_TRUE(shown_until_closed);
  EXPECT_TRUE(app->terminated());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "ZOND Archive Successfully Unpacked.");
  EXPECT_EQ(pMain->pReport.RowCount(), 2);
}

// What the control itself holds and paints: its item count and the texts it asks for.
std::vector<std::string> ShownRow(HWND list, int row) {
  std::vector<std::string> texts;
  for (int column = 0; column < 4; ++column) {
    wchar_t text[512] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 512;
    SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    texts.push_back(platform::WideToUtf8(text));
  }
  return texts;
}

// The window shows texts and rows when they last changed, by the next pause at the latest: in
// the pause after the first entry it shows that entry; at the end, everything.
TEST_F(UnpackInWindowTest, EveryPauseAndTheEndShowTheTextsAndRowsAsTheyStand) {
  ArchiveBuilder builder;
  builder.AddStored(HashName("music/theme.ogg"), "a")
      .AddStored(HashName("text/readme.txt"), "b")
      .AddStored(0x0000ABCD, "c");
  builder.WriteFile(temp / "data/three.zond");
  const std::vector<EntryRecord> records = builder.Records();
  after_choosing = [] { PostMessageA(pMain->hwnd(), WM_NULL, 0, 0); };
  std::string caption, panel;
  int shown_rows = -1;
  std::vector<std::string> first_row;
  testing::MessageWatcher watcher([&](const MSG& msg) {
    if (msg.message != WM_NULL || msg.hwnd != pMain->hwnd()) return;
    caption = testing::WindowText(pMain->hwnd());
    panel = pMain->pBar.PanelText(1);
    shown_rows = ListView_GetItemCount(pMain->pReport.hwnd());
    first_row = ShownRow(pMain->pReport.hwnd(), 0);
  });
  OpenArchive(temp / "data/three.zond");
  EXPECT_EQ(caption, "Halvorn ZOND Unpacker - [three.zond] [1/3]");
  EXPECT_EQ(panel, "music/theme.ogg");
  EXPECT_EQ(shown_rows, 1);
  EXPECT_EQ(first_row, (std::vector<std::string>{"music/theme.ogg", Hex8(records[0].offset), "1", "1"}));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(testing::WindowText(pMain->hwnd()), "Halvorn ZOND Unpacker - [three.zond] [3/3]");
  EXPECT_EQ(pMain->pBar.PanelText(1), "");
  ASSERT_EQ(ListView_GetItemCount(pMain->pReport.hwnd()), 3);
  EXPECT_EQ(ShownRow(pMain->pReport.hwnd(), 2),
            (std::vector<std::string>{"__Unknown/0000ABCD", Hex8(records[2].offset), "1", "1"}));
}

// Names outside ASCII. "музыка/тема.ogg" in UTF-8 and in Windows-1251, and what the system's
// code page makes of the Windows-1251 bytes: the same name on a Russian system, Latin letters
// on a Western one. The archive lies in a Cyrillic folder, which neither code page needs to
// hold for the wide dialog and functions.
const std::string kThemeUtf8 =
    "\xD0\xBC\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0/\xD1\x82\xD0\xB5\xD0\xBC\xD0\xB0.ogg";
const std::string kTheme1251 = "\xEC\xF3\xE7\xFB\xEA\xE0/\xF2\xE5\xEC\xE0.ogg";
const std::string kTheme1251As1252 =
    "\xC3\xAC\xC3\xB3\xC3\xA7\xC3\xBB\xC3\xAA\xC3\xA0/\xC3\xB2\xC3\xA5\xC3\xAC\xC3\xA0.ogg";
const std::string kDataFolder = "\xD0\xB4\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5";  // данные
const std::string kSoundStem = "\xD0\xB7\xD0\xB2\xD1\x83\xD0\xBA";                    // звук

// The code page this run has; a run that names the one it expects (ZOND_EXPECT_ACP) fails
// when Wine gave it another, so the two code-page runs cannot both run under one.
UINT CheckedCodePage() {
  char expected[16] = {};
  if (GetEnvironmentVariableA("ZOND_EXPECT_ACP", expected, sizeof expected) > 0) {
    EXPECT_EQ(GetACP(), static_cast<UINT>(std::atoi(expected))) << "the locale did not give this code page";
  }
  return GetACP();
}

TEST_F(UnpackInWindowTest, CodePageNamesAUtf8NameBaseAlikeOnEverySystemFromACyrillicFolder) {
  CheckedCodePage();
  testing::WriteFileBytes(name_base_path, kThemeUtf8 + "\r\nplain.txt\r\n");
  Choose(pMain->ReloadBase1);
  ASSERT_TRUE(platform::MakeFolder(temp / kDataFolder));
  ArchiveBuilder builder;
  builder.AddStored(HashName(kThemeUtf8), "ogg").AddStored(HashName("plain.txt"), "plain");
  builder.WriteFile(temp / (kDataFolder + "/" + kSoundStem + ".zond"));
  OpenArchive(temp / (kDataFolder + "/" + kSoundStem + ".zond"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "ZOND Archive Successfully Unpacked.");
  EXPECT_EQ(pMain->Caption(), "Halvorn ZOND Unpacker - [" + kSoundStem + ".zond] [2/2]");
  ASSERT_EQ(pMain->pReport.RowCount(), 2);
  EXPECT_EQ(pMain->pReport.ItemText(0, 0), kThemeUtf8);
  EXPECT_EQ(pMain->pReport.ItemText(1, 0), "plain.txt");
  const std::string out = kDataFolder + "/" + kSoundStem + "/";
  EXPECT_EQ(testing::ReadFileBytes(temp / (out + kThemeUtf8)), "ogg");
  EXPECT_EQ(testing::ReadFileBytes(temp / (out + "plain.txt")), "plain");
}

TEST_F(UnpackInWindowTest, CodePageNamesANameBaseInTheSystemsCodePageAsTheCodePageReadsIt) {
  const struct {
    UINT code_page;
    const std::string& shown;
  } kCodePages[] = {{1251, kThemeUtf8}, {1252, kTheme1251As1252}};
  const UINT code_page = CheckedCodePage();
  const std::string* shown = nullptr;
  for (const auto& c : kCodePages) {
    if (c.code_page == code_page) shown = &c.shown;
  }
  if (shown == nullptr) GTEST_SKIP() << "no expectation for code page " << code_page;
  testing::WriteFileBytes(name_base_path, kTheme1251 + "\r\n");
  Choose(pMain->ReloadBase1);
  ArchiveBuilder builder;
  builder.AddStored(HashName(kTheme1251), "ogg");  // the hash is over the file's bytes
  builder.WriteFile(temp / "data/cp.zond");
  OpenArchive(temp / "data/cp.zond");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "ZOND Archive Successfully Unpacked.");
  ASSERT_EQ(pMain->pReport.RowCount(), 1);
  EXPECT_EQ(pMain->pReport.ItemText(0, 0), *shown);
  EXPECT_EQ(pMain->pBar.PanelText(1), "");
  EXPECT_EQ(testing::ReadFileBytes(temp / ("data/cp/" + *shown)), "ogg");
  EXPECT_EQ(temp.ListFiles(), "Projects/FileNames.list\ndata/cp.zond\ndata/cp/" + *shown + "\n");
}

// A name base saved as "Unicode" or "Unicode big endian" (UTF-16 with its mark): its names
// are their UTF-8 text, found by the hash of their UTF-8 bytes and shown whole on every system.
TEST_F(UnpackInWindowTest, CodePageNamesAUtf16NameBaseByItsUtf8Text) {
  CheckedCodePage();
  ArchiveBuilder builder;
  builder.AddStored(HashName(kThemeUtf8), "ogg").AddStored(HashName("plain.txt"), "plain");
  builder.WriteFile(temp / "data/u16.zond");
  for (const bool big_endian : {false, true}) {
    testing::WriteFileBytes(
        name_base_path,
        testing::Utf16Bytes(u"\u043C\u0443\u0437\u044B\u043A\u0430/\u0442\u0435\u043C\u0430.ogg\r\nplain.txt\r\n", big_endian));
    Choose(pMain->ReloadBase1);
    EXPECT_EQ(pMain->pBar.PanelText(kBaseRecordsPanel), "Base Records: 2") << big_endian;
    OpenArchive(temp / "data/u16.zond");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "ZOND Archive Successfully Unpacked.");
    ASSERT_EQ(pMain->pReport.RowCount(), 2);
    EXPECT_EQ(pMain->pReport.ItemText(0, 0), kThemeUtf8) << big_endian;
    EXPECT_EQ(pMain->pReport.ItemText(1, 0), "plain.txt") << big_endian;
    EXPECT_EQ(testing::ReadFileBytes(temp / ("data/u16/" + kThemeUtf8)), "ogg") << big_endian;
  }
}

TEST_F(UnpackInWindowTest, CodePageAnErrorBoxShowsANameTheCodePageCannotHold) {
  CheckedCodePage();
  testing::WriteFileBytes(name_base_path, kThemeUtf8 + "\r\n");
  Choose(pMain->ReloadBase1);
  ArchiveBuilder builder;
  builder.AddRecord({HashName(kThemeUtf8), 0x7FFFFF00u, 64, 64});  // data past the end
  builder.WriteFile(temp / "data/cut.zond");
  OpenArchive(temp / "data/cut.zond");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Stream read error.");
  EXPECT_EQ(pMain->pBar.PanelText(1), kThemeUtf8);  // the failed entry's name stays, whole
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
