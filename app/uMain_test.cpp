// The main window as the start-up sequence makes it: settings, controls, menu, status bar,
// list columns, the open dialog's settings, the hash tester and Tools > Reload Base.
#include "app/uMain.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/testing/forms_fixture.h"
#include "app/testing/message_watcher.h"
#include "namebase/hash_name.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/testing/test_folder.h"

namespace zond {
namespace {

using testing::CaughtBox;
using testing::DialogCatcher;
using testing::ClassOf;
using testing::FontOf;
using testing::MessageWatcher;

// Reads the caption by position straight from the menu, so the "&" and a shortcut after a tab stay
// in. The buffer starts zeroed, so an entry without text, such as a separator, gives "".
std::string MenuText(HMENU menu, UINT position) {
  char text[128] = {};
  GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
  return text;
}

class MainWindowTest : public testing::FormsTest {};

TEST_F(MainWindowTest, IsMadeHiddenWithTheCaptionTheVersionAndTheRecordCount) {
  // The last name has no line break after it and still counts, so three names give 3.
  MakeForms("a/one\r\nb/two\r\nc/three");
  EXPECT_TRUE(startup_boxes.empty());
  EXPECT_FALSE(pMain->Visible());
  EXPECT_FALSE(pAbout->Visible());
  EXPECT_EQ(pMain->Caption(), "Halvorn ZOND Unpacker");
  EXPECT_EQ(pMain->pBar.PanelText(0), "Base Records: 3");
  EXPECT_EQ(pMain->pBar.PanelText(1), "");
  EXPECT_EQ(pMain->pBar.PanelText(2), "v0.0.1 [r2]");
  EXPECT_EQ(pMain->pHashString.Text(), "");
  EXPECT_EQ(pMain->pStrHash.Text(), "");
  EXPECT_EQ(pMain->pReport.RowCount(), 0);
}

TEST_F(MainWindowTest, AMissingNameBaseGivesOneErrorBoxWhileNoWindowIsVisible) {
  // std::nullopt stands for a name base that does not exist; "" stands for an empty one, which
  // loads without an error box and shows 0 records.
  MakeForms(std::nullopt);
  ASSERT_EQ(startup_boxes.size(), 1u);
  const CaughtBox& box = startup_boxes[0];
  const std::string expected_start = "Cannot open file \"" + name_base_path + "\". ";
  EXPECT_EQ(box.text.substr(0, expected_start.size()), expected_start);
  // The text after the prefix is not compared word for word. It must hold at least two characters,
  // so that a lone full stop does not pass for a reason.
  EXPECT_GT(box.text.size(), expected_start.size() + 1);
  EXPECT_EQ(box.text.back(), '.');
  EXPECT_EQ(box.caption, "Halvorn ZOND Unpacker");
  EXPECT_EQ(box.icon, static_cast<UINT>(MB_ICONERROR));
  EXPECT_FALSE(main_visible_at_box);
  // Start-up goes on: the window opens with what FormCreate set before the load.
  pMain->Show();
  EXPECT_TRUE(pMain->Visible());
  EXPECT_EQ(pMain->Caption(), "Halvorn ZOND Unpacker");
  EXPECT_EQ(pMain->pBar.PanelText(0), "");
  EXPECT_EQ(pMain->pBar.PanelText(2), "v0.0.1 [r2]");
  // Every hash resolves to the unknown-name form.
  EXPECT_EQ(pMain->ResolveEntryName(0xABCDEF01), "__Unknown/ABCDEF01");
}

TEST_F(MainWindowTest, HasASingleBorderAMinimiseButtonAndTheLayoutsClientArea) {
  MakeForms("");
  const HWND hwnd = pMain->hwnd();
  EXPECT_EQ(ClassOf(hwnd), "TpMain");
  RECT client{};
  GetClientRect(hwnd, &client);
  // A client rectangle starts at 0, 0, so right and bottom are its width and height. The status
  // bar ends exactly there: 443 + 19 = 462.
  EXPECT_EQ(client.right, 673);
  EXPECT_EQ(client.bottom, 462);
  const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
  // WS_CAPTION is itself two bits (WS_BORDER and WS_DLGFRAME), so the masked value is compared
  // with the whole mask; a test for non-zero would pass with only one of them set.
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
  EXPECT_EQ(style & (WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
  EXPECT_EQ(GetMenu(hwnd), pMain->pMenu.handle());
  // A window class may name a system colour as its index plus one in place of a brush handle, so
  // the plain number is compared here.
  EXPECT_EQ(GetClassLongPtrA(hwnd, GCLP_HBRBACKGROUND), static_cast<ULONG_PTR>(COLOR_BTNFACE + 1));
  EXPECT_EQ(pMain->pBar.PanelText(0), "Base Records: 0");  // an empty file is no failure
  LOGFONTA font{};
  GetObjectA(pMain->font(), sizeof font, &font);
  EXPECT_STREQ(font.lfFaceName, "Tahoma");
  // A negative height is the character height without internal leading: 8 points at 96 dots per
  // inch are 8 * 96 / 72 = 10.67, rounded to 11.
  EXPECT_EQ(font.lfHeight, -11);
  EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
  EXPECT_EQ(font.lfWeight, FW_NORMAL);
}

TEST_F(MainWindowTest, ControlsHaveTheirClassBoundsStylesAndFont) {
  MakeForms("");
  // For each control, the bits in style_on and ex_style_on must all be set and those in style_off
  // all clear; a 0 demands nothing. form_font is false only for the status bar, which must not
  // have the form's font.
  const struct {
    const char* name;
    const ui::Control& control;
    const char* window_class;
    ui::Bounds bounds;
    LONG style_on, style_off, ex_style_on;
    bool form_font;
  } kControls[] = {
      {"pHashString", pMain->pHashString, "Edit", {8, 8, 561, 21}, WS_TABSTOP | ES_AUTOHSCROLL,
       ES_READONLY | ES_MULTILINE, WS_EX_CLIENTEDGE, true},
      {"pStrHash", pMain->pStrHash, "Edit", {576, 8, 89, 21}, WS_TABSTOP | ES_READONLY,
       ES_MULTILINE, WS_EX_CLIENTEDGE, true},
      {"pReport", pMain->pReport, WC_LISTVIEWA, {8, 38, 657, 400},
       WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_EDITLABELS,
       LVS_SHOWSELALWAYS | LVS_SORTASCENDING | LVS_SORTDESCENDING | LVS_NOSORTHEADER | LVS_NOCOLUMNHEADER,
       WS_EX_CLIENTEDGE, true},
      {"pBar", pMain->pBar, STATUSCLASSNAMEA, {0, 443, 673, 19}, 0, WS_TABSTOP | SBARS_SIZEGRIP, 0, false},
  };
  for (const auto& c : kControls) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClassOf(c.control.hwnd()), c.window_class);
    EXPECT_EQ(c.control.GetBounds(), c.bounds);
    const LONG style = GetWindowLongA(c.control.hwnd(), GWL_STYLE);
    EXPECT_EQ(style & c.style_on, c.style_on);
    EXPECT_EQ(style & c.style_off, 0);
    EXPECT_EQ(GetWindowLongA(c.control.hwnd(), GWL_EXSTYLE) & c.ex_style_on, c.ex_style_on);
    // WM_GETFONT returns the handle the control was given, so equality proves that it uses the
    // form's own font object and not just one that looks alike.
    const bool has_form_font =
        reinterpret_cast<HFONT>(SendMessageA(c.control.hwnd(), WM_GETFONT, 0, 0)) == pMain->font();
    EXPECT_EQ(has_form_font, c.form_font);
  }
  EXPECT_STREQ(FontOf(pMain->pReport.hwnd()).lfFaceName, "Tahoma");
  const DWORD list_ex = ListView_GetExtendedListViewStyle(pMain->pReport.hwnd());
  EXPECT_EQ(list_ex & (LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT), LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
}

TEST_F(MainWindowTest, OpensWithTheFocusInTheHashStringAndTabsThroughThreeControls) {
  MakeForms("");
  pMain->Show();
  EXPECT_TRUE(pMain->pHashString.Focused());
  // The fourth step goes past the end: after pReport the focus returns to pHashString and then
  // reaches pStrHash again. The read-only box is a stop like the others.
  const ui::Control* const kOrder[] = {&pMain->pStrHash, &pMain->pReport, &pMain->pHashString,
                                       &pMain->pStrHash};
  for (const ui::Control* next : kOrder) {
    // The key is posted, not sent: Tab is handled in Application::Dispatch, through the form's
    // HandleDialogKey, before the control's window gets the message. SendMessage would go round
    // that step and the focus would stay.
    PostMessageA(GetFocus(), WM_KEYDOWN, VK_TAB, 0);
    app->ProcessMessages();
    EXPECT_EQ(GetFocus(), next->hwnd());
  }
}

TEST_F(MainWindowTest, MenuHasItsCaptionsWithTheirOwnAccessKeysAndNoShortcuts) {
  MakeForms("");
  const HMENU bar = pMain->pMenu.handle();
  ASSERT_EQ(GetMenuItemCount(bar), 3);
  EXPECT_EQ(MenuText(bar, 0), "&File");
  EXPECT_EQ(MenuText(bar, 1), "&Tools");
  EXPECT_EQ(MenuText(bar, 2), "&Help");
  const struct {
    int column;
    std::vector<std::string> items;  // "-": a separator
  } kColumns[] = {{0, {"&Open", "-", "&Exit"}}, {1, {"&Reload Base"}}, {2, {"&About"}}};
  for (const auto& c : kColumns) {
    const HMENU popup = GetSubMenu(bar, c.column);
    // For an entry without a popup GetSubMenu gives null and the count is -1, so the assertion
    // ends the test before the items are read.
    ASSERT_EQ(GetMenuItemCount(popup), static_cast<int>(c.items.size()));
    for (size_t i = 0; i < c.items.size(); ++i) {
      const UINT state = GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION);
      if (c.items[i] == "-") {
        EXPECT_NE(state & MF_SEPARATOR, 0u);
      } else {
        EXPECT_EQ(MenuText(popup, static_cast<UINT>(i)), c.items[i]);  // no "\t" and shortcut
        EXPECT_EQ(state & (MF_GRAYED | MF_DISABLED), 0u) << c.items[i];
      }
    }
  }
}

TEST_F(MainWindowTest, StatusBarHasThreePanelsAt150And400AndTheRestWithCentredTexts) {
  MakeForms("x");
  // The edges are right-hand positions, not widths: 150, then 150 + 400 = 550. The -1 lets the
  // last panel run to the end of the bar.
  EXPECT_EQ(pMain->pBar.PanelEdges(), (std::vector<int>{150, 550, -1}));
  char raw[64] = {};
  // The control is asked directly because PanelText returns the text without its leading tab, as
  // the first test in this suite expects.
  SendMessageA(pMain->pBar.hwnd(), SB_GETTEXTA, 2, reinterpret_cast<LPARAM>(raw));
  EXPECT_STREQ(raw, "\tv0.0.1 [r2]");  // a leading tab centres a panel's text
  RECT panel{};
  SendMessageA(pMain->pBar.hwnd(), SB_GETRECT, 2, reinterpret_cast<LPARAM>(&panel));
  EXPECT_GE(panel.right, 670);  // the last panel reaches the end of the bar
}

TEST_F(MainWindowTest, ReportHasItsFourLeftAlignedColumns) {
  MakeForms("");
  const ui::ListColumn kColumns[] = {{"Hash / FileName", 395}, {"Offset", 80}, {"ZSize", 80}, {"Size", 80}};
  ASSERT_EQ(pMain->pReport.ColumnCount(), 4);
  for (int i = 0; i < 4; ++i) {
    const ui::ListColumn column = pMain->pReport.Column(i);
    EXPECT_EQ(column.caption, kColumns[i].caption);
    EXPECT_EQ(column.width, kColumns[i].width);
    LVCOLUMNA format{};
    // The list fills in only the fields named in the mask. The format can carry other flags beside
    // the alignment, hence the justify mask in the comparison.
    format.mask = LVCF_FMT;
    ListView_GetColumn(pMain->pReport.hwnd(), i, &format);
    EXPECT_EQ(format.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT);
  }
}

TEST_F(MainWindowTest, OpenDialogHasItsTitleFilterAndSettings) {
  MakeForms("");
  ui::OpenDialog::Call call;
  pMain->OD.SetInitialDir("C:\\somewhere\\");
  // Prepare fills the structure that the system dialog takes, so the settings can be checked
  // without a dialog on the screen.
  pMain->OD.Prepare(pMain->hwnd(), call);
  const OPENFILENAMEW& ofn = call.ofn;
  EXPECT_STREQ(ofn.lpstrTitle, L"Open ZOND archive");
  // The filter is a list of null-separated strings, and an ordinary comparison would stop at the
  // first null. The 35 characters are 25 of the caption, a null, 6 of the pattern and three more
  // nulls, the last being the literal's own end.
  EXPECT_EQ(std::wstring(ofn.lpstrFilter, 35), std::wstring(L"Halvorn Archives (*.ZOND)\0*.zond\0\0", 35));
  EXPECT_EQ(ofn.Flags, static_cast<DWORD>(OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER));
  EXPECT_EQ(ofn.lpstrDefExt, nullptr);
  EXPECT_STREQ(ofn.lpstrInitialDir, L"C:\\somewhere\\");
  EXPECT_EQ(ofn.hwndOwner, pMain->hwnd());
  EXPECT_GE(ofn.nMaxFile, 32768u);  // a long path fits
}

TEST_F(MainWindowTest, ACancelledOpenChangesNothingAndTheDialogStartsInTheExecutablesFolder) {
  MakeForms("");
  // The caption and the row are put there first so that an Open which clears the window before the
  // user has picked a file would be noticed.
  pMain->SetCaption("caption of an earlier run");
  pMain->AppendRow({"earlier", "00000000", "1", "1"});
  std::string dialog_title;
  DialogCatcher catcher([&](HWND dialog) {
    dialog_title = testing::WindowText(dialog);
    // Cancel is posted so that the callback returns before the dialog acts on it and closes.
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  Choose(pMain->Open1);
  EXPECT_EQ(dialog_title, "Open ZOND archive");
  EXPECT_EQ(pMain->OD.initial_dir(), platform::ExecutableFolder());
  EXPECT_EQ(pMain->Caption(), "caption of an earlier run");
  EXPECT_EQ(pMain->pReport.RowCount(), 1);
  EXPECT_TRUE(catcher.boxes().empty());
  EXPECT_TRUE(pMain->Open1.Enabled());
}

// The expected digits are 32-bit FNV-1a of ".\" and the text, worked out by hand.
TEST_F(MainWindowTest, HashTesterShowsTheHashOfTheTextAsItStandsEvenWithoutANameBase) {
  MakeForms(std::nullopt);
  // Each step of the hash XORs in one byte and multiplies by 01000193, keeping 32 bits. For "a"
  // the value starts at 811C9DC5 and becomes 2B0C98F1 after ".", 71D45857 after "\" and 6746DD02
  // after "a".
  const struct {
    const char* typed;
    const char* shown;
  } kCases[] = {
      {"a", "6746DD02"},
      {"A", "4746AAA2"},          // case matters
      {"a\\b", "6E4AFD48"},
      {"a/b", "67D1F3EF"},        // '/' stays '/'
      {" a", "1C2ECADC"},         // blanks are not trimmed
      {"a ", "B68E1C86"},
      {"", ""},                   // not the hash of ".\" alone (71D45857)
      {"a", "6746DD02"},          // each change gives a fresh value
  };
  for (const auto& c : kCases) {
    // Setting the text from code must update the hash just as typing does; nothing else prompts
    // the window here.
    pMain->pHashString.SetText(c.typed);
    EXPECT_EQ(pMain->pStrHash.Text(), c.shown) << c.typed;
  }
}

// Text beyond ASCII is read from the box as UTF-16 and hashed by the window's rule for names:
// the hash of its UTF-8 bytes, and where the code page writes it, gives another hash and bytes
// that are no UTF-8, that one too. "textures/Ölfass.dds": 4BA745A3 in UTF-8, 0657D446 in
// Windows-1252 (the figures of the report that found the tester hashing ANSI bytes).
TEST_F(MainWindowTest, CodePageHashTesterShowsTheUtf8HashAndTheCodePagesWhereItDiffers) {
  const UINT code_page = GetACP();
  char expected[16] = {};
  // ZOND_EXPECT_ACP lets a run under a chosen locale state its code page. If it is set to 1251 but
  // the process has 1252, the test fails instead of quietly checking the wrong cases; if it is
  // unset, no check is made.
  if (GetEnvironmentVariableA("ZOND_EXPECT_ACP", expected, sizeof expected) > 0) {
    ASSERT_EQ(code_page, static_cast<UINT>(std::atoi(expected))) << "the locale did not give this code page";
  }
  if (code_page != 1252 && code_page != 1251) GTEST_SKIP() << "no expectation for code page " << code_page;
  MakeForms(std::nullopt);
  // A hex escape takes in every hex digit that follows it. These end properly because "l", "/" and
  // "." are none; a letter from a to f straight after an escape would need a split literal.
  const std::string oelfass = "textures/\xC3\x96lfass.dds";
  const std::string moscow = "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0/\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt";
  const std::string utf8_looking = "\xC3\x83\xC2\xB6.txt";  // "Ã¶.txt": in Windows-1252 the UTF-8 of "ö"
  const auto utf8 = [](const std::string& text) { return Hex8(HashName(text)) + " (UTF-8)"; };
  // Builds the two-hash form, for example "4BA745A3 (UTF-8) 0657D446 (cp1252)" for the first name
  // under Windows-1252.
  const auto both = [&](const std::string& text, const std::string& code_page_bytes) {
    return utf8(text) + " " + Hex8(HashName(code_page_bytes)) + " (cp" + std::to_string(code_page) + ")";
  };
  // Windows-1252 has "Ö" but no Cyrillic, and Windows-1251 the reverse, so each of the two names
  // shows both hashes under one page and only the UTF-8 hash under the other.
  const bool western = code_page == 1252;
  // ASCII text has the same bytes in either encoding and so shows one hash without a label. The
  // last name shows only its UTF-8 hash under both pages, since Windows-1251 has no "Ã".
  const struct {
    std::string typed;
    std::string shown;
  } kCases[] = {
      {"plain/ascii.txt", Hex8(HashName("plain/ascii.txt"))},
      {oelfass, western ? both(oelfass, "textures/\xD6lfass.dds") : utf8(oelfass)},
      {moscow, western ? utf8(moscow) : both(moscow, "\xCC\xEE\xF1\xEA\xE2\xE0/\xF4\xE0\xE9\xEB.txt")},
      {utf8_looking, utf8(utf8_looking)},  // its Windows-1252 bytes would show as "ö.txt"
  };
  for (const auto& c : kCases) {
    pMain->pHashString.SetText(c.typed);
    EXPECT_EQ(pMain->pStrHash.Text(), c.shown) << c.typed;
  }
  // The table's values come from HashName itself; the literal ties them to a fixed figure, so a
  // changed hash function cannot agree with itself unnoticed.
  EXPECT_EQ(both(oelfass, "textures/\xD6lfass.dds").substr(0, 8), "4BA745A3");
}

// Characters typed as a keyboard sends them (UTF-16), also ones the code page cannot hold.
TEST_F(MainWindowTest, CodePageHashTesterTakesTypedCharactersWhole) {
  MakeForms("");
  pMain->Show();
  // The wide call is needed: SendMessageA would take the value of WM_CHAR as a code page
  // character, and U+0416 would be lost. Both characters fit in one UTF-16 unit, so one message
  // each is enough.
  for (const wchar_t key : {L'\u0416', L'\u00F6'}) SendMessageW(pMain->pHashString.hwnd(), WM_CHAR, key, 1);
  const std::string typed = "\xD0\x96\xC3\xB6";  // Жö: in no single code page of the two
  EXPECT_EQ(pMain->pHashString.Text(), typed);
  EXPECT_EQ(pMain->pStrHash.Text(), Hex8(HashName(typed)) + " (UTF-8)");
}

TEST_F(MainWindowTest, TypingIntoTheHashStringUpdatesTheHashOnEveryCharacter) {
  MakeForms("");
  pMain->Show();
  // The box holds "a", "a ", "a" and "" in turn, so removing characters has to update the hash as
  // well as adding them, down to the empty text.
  const struct {
    WPARAM key;
    const char* shown;
  } kKeys[] = {{'a', "6746DD02"}, {' ', "B68E1C86"}, {VK_BACK, "6746DD02"}, {VK_BACK, ""}};
  for (const auto& k : kKeys) {
    SendMessageA(pMain->pHashString.hwnd(), WM_CHAR, k.key, 1);
    EXPECT_EQ(pMain->pStrHash.Text(), k.shown);
  }
}

TEST_F(MainWindowTest, ReloadBaseRewritesPanelZeroAndLeavesTheRestAsItIs) {
  MakeForms("a\r\nb\r\n");
  // Everything a reload must leave alone gets a value that differs from the start-up one, so a
  // reset to the defaults would show.
  pMain->SetCaption("Halvorn ZOND Unpacker - [x.zond] [1/1]");
  pMain->SetStatus("entry");
  pMain->AppendRow({"row", "00000010", "2", "3"});
  pMain->pHashString.SetText("a");
  // The file grows from two names to four. The line break at its end does not add a fifth record.
  testing::WriteFileBytes(name_base_path, "a\r\nb\r\nc\r\nd/e\r\n");
  Choose(pMain->ReloadBase1);
  EXPECT_EQ(pMain->pBar.PanelText(0), "Base Records: 4");
  EXPECT_EQ(pMain->ResolveEntryName(HashName("d/e")), "d/e");
  EXPECT_EQ(pMain->Caption(), "Halvorn ZOND Unpacker - [x.zond] [1/1]");
  EXPECT_EQ(pMain->pBar.PanelText(1), "entry");
  EXPECT_EQ(pMain->pBar.PanelText(2), "v0.0.1 [r2]");
  EXPECT_EQ(pMain->pReport.RowCount(), 1);
  EXPECT_EQ(pMain->pStrHash.Text(), "6746DD02");
}

TEST_F(MainWindowTest, AFailedReloadIsReportedAndKeepsThePreviousBaseWorking) {
  MakeForms("a\r\nb\r\n");
  // Removing the file after the first load makes the reload fail while two good records are still
  // in memory.
  ASSERT_TRUE(platform::RemoveFile(name_base_path));
  DialogCatcher catcher;
  Choose(pMain->ReloadBase1);
  ASSERT_EQ(catcher.boxes().size(), 1u);
  EXPECT_EQ(catcher.boxes()[0].text.rfind("Cannot open file \"" + name_base_path + "\". ", 0), 0u);
  EXPECT_EQ(pMain->pBar.PanelText(0), "Base Records: 2");
  // The old names still resolve, so a reload may not give up the loaded base before the new one
  // has been read successfully.
  EXPECT_EQ(pMain->ResolveEntryName(HashName("b")), "b");
  EXPECT_TRUE(pMain->ReloadBase1.Enabled());
}

TEST_F(MainWindowTest, ReloadBaseIsDisabledWhileTheBuildLetsMessagesThrough) {
  MakeForms("a\r\n");
  std::vector<bool> enabled_in_pause;
  // WM_NULL does nothing in a window, which makes it a harmless probe: the watcher notes the state
  // of the menu item at the moment the message is taken from the queue.
  MessageWatcher watcher([&](const MSG& msg) {
    if (msg.hwnd == pMain->hwnd() && msg.message == WM_NULL) enabled_in_pause.push_back(pMain->ReloadBase1.Enabled());
  });
  // Posted before the reload so that it is already waiting when the build first processes
  // messages.
  PostMessageA(pMain->hwnd(), WM_NULL, 0, 0);
  Choose(pMain->ReloadBase1);
  // Exactly one false is expected. An empty list would mean that the message was never seen, and a
  // true that a second reload could have been started from within the first.
  EXPECT_EQ(enabled_in_pause, std::vector<bool>{false});
  EXPECT_TRUE(pMain->ReloadBase1.Enabled());
}

TEST_F(MainWindowTest, ARowsFirstColumnCanBeEditedInPlaceAndKeepsTheEdit) {
  MakeForms("");
  pMain->Show();
  pMain->AppendRow({"before", "00000000", "1", "1"});
  // A list view must have the focus before it opens a label for editing; otherwise
  // ListView_EditLabel can return null.
  pMain->pReport.SetFocus();
  const HWND edit = ListView_EditLabel(pMain->pReport.hwnd(), 0);
  ASSERT_NE(edit, nullptr);
  SetWindowTextW(edit, L"after");
  // Enter, sent to the edit box itself, ends the edit and keeps the new text.
  SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
  app->ProcessMessages();
  EXPECT_EQ(pMain->pReport.ItemText(0, 0), "after");
  wchar_t shown[64] = {};
  LVITEMW item{};
  item.pszText = shown;
  item.cchTextMax = 64;
  // The text is also read from the control as UTF-16, past the wrapper's ItemText. The row is in
  // wParam, and the zeroed item selects column 0.
  SendMessageW(pMain->pReport.hwnd(), LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_STREQ(shown, L"after");
  EXPECT_EQ(pMain->pReport.ItemText(0, 1), "00000000");
}

TEST_F(MainWindowTest, OpensCentredOnThePrimaryMonitorsWorkArea) {
  MakeForms("");
  pMain->Show();
  MONITORINFO monitor{};
  // GetMonitorInfo fails unless the size is set beforehand.
  monitor.cbSize = sizeof monitor;
  ASSERT_TRUE(GetMonitorInfoA(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor));
  // The work area leaves out the task bar. On one 1920 pixels wide, a 679 pixel frame leaves 1241,
  // split into margins of 620 and 621.
  const RECT work = monitor.rcWork;
  RECT frame{};
  GetWindowRect(pMain->hwnd(), &frame);
  EXPECT_GE(frame.left, work.left);
  EXPECT_GE(frame.top, work.top);
  EXPECT_LE(frame.right, work.right);
  EXPECT_LE(frame.bottom, work.bottom);
  // Centred: the margins on either side differ by at most the one pixel of rounding.
  EXPECT_LE(std::abs((frame.left - work.left) - (work.right - frame.right)), 1);
  EXPECT_LE(std::abs((frame.top - work.top) - (work.bottom - frame.bottom)), 1);
}

// The user has gone to another window: the box is still owned by the main window, which stays
// disabled while it is up; while the About box is shown, by the About box.
TEST_F(MainWindowTest, TheErrorBoxIsOwnedByTheMainWindowAlsoWhenAnotherWindowIsActive) {
  MakeForms("a\r\n");
  pMain->Show();
  ASSERT_TRUE(platform::RemoveFile(name_base_path));
  // The window belongs to this thread, so SetActiveWindow can activate it, but it is not one of
  // the application's forms, so ErrorBoxOwner never considers it.
  const HWND other = CreateWindowExA(0, "STATIC", "another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                     0, 0, 200, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  SetActiveWindow(other);
  ASSERT_EQ(GetActiveWindow(), other);
  // Starts as true so that the check below passes only if the callback ran and found the main
  // window disabled.
  bool main_enabled_at_box = true;
  DialogCatcher catcher;
  catcher.on_box = [&](const CaughtBox&) { main_enabled_at_box = IsWindowEnabled(pMain->hwnd()) != FALSE; };
  Choose(pMain->ReloadBase1);
  // Destroyed before the assertions, because a failed ASSERT leaves the test at once and would
  // leave the window behind.
  DestroyWindow(other);
  ASSERT_EQ(catcher.boxes().size(), 1u);
  EXPECT_EQ(catcher.boxes()[0].owner, pMain->hwnd());
  EXPECT_FALSE(main_enabled_at_box);
  EXPECT_TRUE(IsWindowEnabled(pMain->hwnd()));
}

TEST_F(MainWindowTest, TheErrorBoxOwnerIsTheShownModalFormThenTheMainWindowThenNone) {
  MakeForms("");
  EXPECT_EQ(app->ErrorBoxOwner(), nullptr);  // start-up: nothing is visible yet
  pMain->Show();
  EXPECT_EQ(app->ErrorBoxOwner(), pMain->hwnd());
  HWND owner_in_about = nullptr;
  MessageWatcher watcher([&](const MSG& msg) {
    // The message is taken inside the modal loop, while the About box is visible and enabled,
    // which is the moment at which the owner has to be the box.
    if (msg.message == WM_CLOSE && msg.hwnd == pAbout->hwnd()) owner_in_about = app->ErrorBoxOwner();
  });
  // ShowModal does not return until the box is closed, so the close message has to be in the queue
  // beforehand.
  PostMessageA(pAbout->hwnd(), WM_CLOSE, 0, 0);
  pAbout->ShowModal();
  EXPECT_EQ(owner_in_about, pAbout->hwnd());
  EXPECT_EQ(app->ErrorBoxOwner(), pMain->hwnd());
}

TEST_F(MainWindowTest, ExitAndTheCloseButtonPostTheQuitRequest) {
  // Both ways of closing must end the same way, so each gets its own forms and its own run.
  for (const bool by_menu : {true, false}) {
    MakeForms("");
    pMain->Show();
    if (by_menu) {
      Choose(pMain->Exit1);
    } else {
      SendMessageA(pMain->hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    EXPECT_FALSE(app->terminated());  // only posted so far
    // The quit message is taken from the queue here, and only that sets terminated().
    app->ProcessMessages();
    EXPECT_TRUE(app->terminated()) << by_menu;
    EXPECT_TRUE(pMain->Visible());  // no question asked, nothing destroyed until the loop ends
    // Called by hand so that the second round starts afresh. The framework calls it once more
    // after the test, so TearDown has to allow being repeated.
    TearDown();
  }
}

}  // namespace
}  // namespace zond
