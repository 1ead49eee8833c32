// The About window: layout, fonts and texts, the link's hover and click, the ways of closing
// it, and where it opens.
#include "app/uAbout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/about_texts.h"
#include "app/testing/forms_fixture.h"
#include "app/testing/message_watcher.h"

namespace zond {
namespace {

using testing::ClassOf;
using testing::FontOf;
using testing::MessageWatcher;

// The size of one line of text in a window's font, measured apart from the label.
SIZE TextSize(HWND hwnd, const std::string& text) {
  HDC dc = GetDC(hwnd);
  // A fresh device context holds the system font, so the window's own font has to be selected
  // before measuring; the old one goes back before the context is released.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  size.cy = metrics.tmHeight;
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return size;
}

// In screen coordinates, which SetWindowPos also takes for a top-level window, so the positions
// set and read in the tests compare directly.
POINT TopLeft(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return {r.left, r.top};
}

// Gives each test newly made windows, both still hidden, over a name base file that MakeForms
// writes.
class AboutWindowTest : public testing::FormsTest {
 protected:
  void SetUp() override { MakeForms(""); }
  // Shows the About box modally with these messages already queued for it.
  int ShowWith(const std::vector<MSG>& queued) {
    // ShowModal blocks, so everything must be queued beforehand. The modal loop takes the messages
    // in the order given, and one of them has to close the box or the call does not return.
    for (const MSG& m : queued) PostMessageA(m.hwnd, m.message, m.wParam, m.lParam);
    return pAbout->ShowModal();
  }
};

TEST_F(AboutWindowTest, HasItsCaptionBorderAndClientArea) {
  const HWND hwnd = pAbout->hwnd();
  EXPECT_EQ(pAbout->Caption(), "About");
  RECT client{};
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, 329);
  EXPECT_EQ(client.bottom, 127);
  const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
  // None of the three bits may be set: the window has a fixed size and only a close button.
  EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
  // BuildFromLayout takes the owner from the application's main form, so this holds only while
  // pMain is made before pAbout.
  EXPECT_EQ(GetWindow(hwnd, GW_OWNER), pMain->hwnd());
  EXPECT_FALSE(pAbout->Visible());
}

TEST_F(AboutWindowTest, LabelsHaveTheirPlaceTextFontAndTheSizeOfTheirText) {
  // The heights are those of one line in the given font: 19 pixels at font height -16, 13 at -11.
  // A changed font needs both columns changed.
  const struct {
    const char* name;
    const ui::Label& label;
    int left, top, height;
    const char* text;
    int font_height;
  } kLabels[] = {
      {"pAppName", pAbout->pAppName, 63, 16, 19, "Halvorn ZOND Unpacker", -16},
      {"pCopyright", pAbout->pCopyright, 64, 38, 13, kAuthorshipLine, -11},
      {"pWeb", pAbout->pWeb, 64, 56, 13, "Web :", -11},
      {"pWebSite", pAbout->pWebSite, 96, 56, 13, kWebAddress, -11},
  };
  for (const auto& c : kLabels) {
    SCOPED_TRACE(c.name);
    const ui::Bounds b = c.label.GetBounds();
    EXPECT_EQ(b.left, c.left);
    EXPECT_EQ(b.top, c.top);
    EXPECT_EQ(b.height, c.height);
    EXPECT_EQ(c.label.Text(), c.text);
    // The layout gives a width of 0, so this shows that the label measured its text with the font
    // it really draws with.
    EXPECT_EQ(b.width, TextSize(c.label.hwnd(), c.text).cx);
    // The link starts at 96, for example, which leaves its text at most 233 pixels.
    EXPECT_LE(b.left + b.width, 329);  // the whole text shows in the box
    EXPECT_EQ(ClassOf(c.label.hwnd()), "Static");
    const LOGFONTA font = FontOf(c.label.hwnd());
    EXPECT_STREQ(font.lfFaceName, "Tahoma");
    EXPECT_EQ(font.lfHeight, c.font_height);
    EXPECT_EQ(font.lfCharSet, RUSSIAN_CHARSET);
    EXPECT_FALSE(font.lfUnderline);
    EXPECT_EQ(GetWindowLongA(c.label.hwnd(), GWL_STYLE) & WS_TABSTOP, 0);
  }
}

TEST_F(AboutWindowTest, LabelsAreTransparentAndTheLinkIsBlue) {
  const struct {
    const ui::Label& label;
    COLORREF color;
  } kColors[] = {{pAbout->pAppName, GetSysColor(COLOR_WINDOWTEXT)},
                 {pAbout->pWebSite, RGB(0, 0, 255)}};
  for (const auto& c : kColors) {
    HDC dc = GetDC(c.label.hwnd());
    // Plays the part of a label about to paint: the parent sets the colours on the given device
    // context and returns the background brush. The context must therefore stay the same one until
    // the colours have been read.
    const LRESULT brush = SendMessageA(pAbout->hwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(c.label.hwnd()));
    // The null brush paints nothing, so the form's background shows through between the glyphs.
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(brush), GetStockObject(NULL_BRUSH));
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    EXPECT_EQ(GetTextColor(dc), c.color);
    ReleaseDC(c.label.hwnd(), dc);
  }
}

TEST_F(AboutWindowTest, IconSeparatorAndButtonHaveTheirBoundsAndOnlyTheButtonTakesTheFocus) {
  EXPECT_EQ(pAbout->pSeparator.GetBounds(), (ui::Bounds{8, 88, 313, 9}));
  EXPECT_EQ(pAbout->pBtnOk.GetBounds(), (ui::Bounds{248, 96, 75, 25}));
  EXPECT_EQ(pAbout->pBtnOk.Text(), "OK");
  EXPECT_EQ(ClassOf(pAbout->pBtnOk.hwnd()), "Button");
  EXPECT_EQ(ClassOf(pAbout->pIcon.hwnd()), "Static");
  EXPECT_EQ(GetWindowLongA(pAbout->pIcon.hwnd(), GWL_STYLE) & SS_TYPEMASK, SS_ICON);
  EXPECT_EQ(GetWindowLongA(pAbout->pBtnOk.hwnd(), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  // Labels, icon and separator must stay out of the tab order; the button is its one entry.
  ASSERT_EQ(pAbout->TabOrder().size(), 1u);
  EXPECT_EQ(pAbout->TabOrder()[0], &pAbout->pBtnOk);
  // The size is left for later because it depends on the icon: the layout asks for 33 by 33, but a
  // loaded icon makes it 32 by 32.
  const ui::Bounds icon = pAbout->pIcon.GetBounds();
  EXPECT_EQ(icon.left, 16);
  EXPECT_EQ(icon.top, 21);
  if (FindResourceA(GetModuleHandleA(nullptr), "MAINICON", MAKEINTRESOURCEA(14)) == nullptr) {
    GTEST_SKIP() << "this program carries no MAINICON";
  }
  EXPECT_NE(pAbout->pIcon.icon(), nullptr);
  EXPECT_EQ(icon.width, 32);  // the image takes the icon's size
  EXPECT_EQ(icon.height, 32);
}

TEST_F(AboutWindowTest, TheSeparatorIsAnEtchedLineAlongTheTopOfItsBounds) {
  COLORREF rows[3] = {};
  // The posted WM_CLOSE marks a moment when the box is up and not yet closed. Windows delivers
  // paint messages only after posted ones, so UpdateWindow has to force the drawing before the
  // pixels are read.
  MessageWatcher watcher([&](const MSG& msg) {
    if (msg.message != WM_CLOSE || msg.hwnd != pAbout->hwnd()) return;
    UpdateWindow(pAbout->hwnd());
    HDC dc = GetDC(pAbout->hwnd());
    // Column 100 lies within the separator, which spans 8 to 320, and left of the button at 248.
    // Rows 88, 89 and 90 are the dark line, the light line and the plain face below.
    for (int i = 0; i < 3; ++i) rows[i] = GetPixel(dc, 100, 88 + i);
    ReleaseDC(pAbout->hwnd(), dc);
  });
  pMain->Show();
  ASSERT_EQ(ShowWith({{pAbout->hwnd(), WM_CLOSE, 0, 0}}), ui::kModalCancel);
  EXPECT_EQ(rows[0], GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(rows[1], GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(rows[2], GetSysColor(COLOR_BTNFACE));
}

TEST_F(AboutWindowTest, TheLinkUnderlinesWhileThePointerIsOverItAndShowsTheHand) {
  const HWND link = pAbout->pWebSite.hwnd();
  // Sent straight to the label, so the test does not depend on where the real pointer is.
  SendMessageA(link, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
  EXPECT_TRUE(FontOf(link).lfUnderline);
  // The low word tells where the pointer is, the high word which mouse message led to the
  // question.
  SendMessageA(link, WM_SETCURSOR, reinterpret_cast<WPARAM>(link), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_HAND)));
  SendMessageA(link, WM_MOUSELEAVE, 0, 0);
  const LOGFONTA after = FontOf(link);
  EXPECT_FALSE(after.lfUnderline);
  // Height and character set are checked again because taking the underline away must leave the
  // rest of the font as it was.
  EXPECT_EQ(after.lfHeight, -11);
  EXPECT_EQ(after.lfCharSet, RUSSIAN_CHARSET);
  // The other labels have no hover effect.
  SendMessageA(pAbout->pWeb.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
  EXPECT_FALSE(FontOf(pAbout->pWeb.hwnd()).lfUnderline);
}

// The leftmost and rightmost blue pixel of each row of the label's area, drawn on the box.
struct BlueSpan {
  // Both ends are inclusive columns in the box's client area; -1 means that the row has no blue.
  int first = -1, last = -1;
};
std::vector<BlueSpan> BlueRows(HWND box, const ui::Bounds& b) {
  std::vector<BlueSpan> rows;
  HDC dc = GetDC(box);
  for (int y = b.top; y < b.top + b.height; ++y) {
    BlueSpan span;
    // Looks 20 pixels past the label's right edge, so that drawing beyond its bounds would show up
    // in the spans.
    for (int x = b.left; x < b.left + b.width + 20; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      // The limits also admit smoothed glyph edges that are mostly blue, while a light grey such
      // as (240, 240, 240) fails on red and green.
      if (GetBValue(c) > 160 && GetRValue(c) < 120 && GetGValue(c) < 120) {
        if (span.first < 0) span.first = x;
        span.last = x;
      }
    }
    // Rows without blue are kept too, so entry i is always the row b.top + i.
    rows.push_back(span);
  }
  ReleaseDC(box, dc);
  return rows;
}

// The underline drawn on hover runs under the text and no further: the text's last glyph ends
// where the underline ends, and the label is as wide as both.
TEST_F(AboutWindowTest, TheLinksUnderlineEndsWhereItsTextEnds) {
  std::vector<BlueSpan> rows;
  ui::Bounds bounds;
  int text_width = 0;
  MessageWatcher watcher([&](const MSG& msg) {
    if (msg.message != WM_CLOSE || msg.hwnd != pAbout->hwnd()) return;
    // The hover comes before the forced paint, so that the underline is in the pixels, and before
    // the measuring, so that the width is that of the underlined font.
    SendMessageA(pAbout->pWebSite.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    UpdateWindow(pAbout->hwnd());
    bounds = pAbout->pWebSite.GetBounds();
    text_width = TextSize(pAbout->pWebSite.hwnd(), kWebAddress).cx;
    rows = BlueRows(pAbout->hwnd(), bounds);
  });
  pMain->Show();
  ASSERT_EQ(ShowWith({{pAbout->hwnd(), WM_CLOSE, 0, 0}}), ui::kModalCancel);
  EXPECT_EQ(bounds.width, text_width);
  // The underline is the widest blue row; the glyphs are in the others.
  size_t underline = rows.size();
  // rows.size() stands for "none yet", and the assertion after the loop rejects it before it is
  // used as an index. Among rows of equal width the first is kept.
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].first < 0) continue;
    if (underline == rows.size() || rows[i].last - rows[i].first > rows[underline].last - rows[underline].first) {
      underline = i;
    }
  }
  ASSERT_LT(underline, rows.size());
  int text_end = -1;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i != underline) text_end = std::max(text_end, rows[i].last);
  }
  const BlueSpan line = rows[underline];
  EXPECT_EQ(line.first, bounds.left);
  // The last column is inclusive: a text 120 wide starting at 96 ends at 215, and its last glyph
  // must then reach at least 212.
  EXPECT_EQ(line.last, bounds.left + text_width - 1);
  // The last glyph, '/', ends at most a blank's width before its advance does.
  EXPECT_GE(text_end, line.last - 3) << "the underline runs past the text";
}

// shell_open is a plain function pointer and cannot capture anything, so the recorder finds the
// test's list through this global. It must be set before a click.
std::vector<std::string>* g_opened = nullptr;
void RecordOpen(const std::string& address) { g_opened->push_back("shell " + address); }

TEST_F(AboutWindowTest, ClickingTheLinkHandsItsOwnTextToTheShellAfterPendingMessages) {
  std::vector<std::string> events;
  g_opened = &events;
  // The pointer is static and outlives the test, so it is put back for the tests that follow.
  const TpAbout::ShellOpen saved = TpAbout::shell_open;
  TpAbout::shell_open = &RecordOpen;
  MessageWatcher watcher([&](const MSG& msg) {
    if (msg.message == WM_NULL && msg.hwnd == pAbout->hwnd()) events.push_back("pending");
  });
  // Differs from the built-in address, which proves that the click passes on the label's current
  // text.
  pAbout->pWebSite.SetText("https://other.example.org/");
  // Stays in the queue while the click below is sent directly to the window. Only the
  // ProcessMessages call in the click handler takes it out, which puts "pending" ahead of the
  // shell entry.
  PostMessageA(pAbout->hwnd(), WM_NULL, 0, 0);
  SendMessageA(pAbout->hwnd(), WM_COMMAND, MAKEWPARAM(0, STN_CLICKED),
               reinterpret_cast<LPARAM>(pAbout->pWebSite.hwnd()));
  // Clicking the other labels does nothing.
  SendMessageA(pAbout->hwnd(), WM_COMMAND, MAKEWPARAM(0, STN_CLICKED),
               reinterpret_cast<LPARAM>(pAbout->pWeb.hwnd()));
  TpAbout::shell_open = saved;
  // Exactly two entries: the click on pWeb must add none.
  EXPECT_EQ(events, (std::vector<std::string>{"pending", "shell https://other.example.org/"}));
  EXPECT_FALSE(FontOf(pAbout->pWebSite.hwnd()).lfUnderline);  // a click changes no style
}

TEST_F(AboutWindowTest, EveryWayOfClosingEndsTheShowingWithCancel) {
  const HWND ok = pAbout->pBtnOk.hwnd();
  const HWND box = pAbout->hwnd();
  // Each way is the input a user would cause, not a direct call of Close. In the key releases,
  // 0xC0000001 is a repeat count of 1 with the two top bits that mark a key going up.
  const struct {
    const char* way;
    std::vector<MSG> messages;
  } kWays[] = {
      {"click", {{ok, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)}, {ok, WM_LBUTTONUP, 0, MAKELPARAM(5, 5)}}},
      {"Enter", {{ok, WM_KEYDOWN, VK_RETURN, 1}}},
      {"Space", {{ok, WM_KEYDOWN, VK_SPACE, 1}, {ok, WM_KEYUP, VK_SPACE, static_cast<LPARAM>(0xC0000001)}}},
      {"close button", {{box, WM_SYSCOMMAND, SC_CLOSE, 0}}},
  };
  // The same window is shown four times, so this also covers showing it again after each way of
  // closing.
  for (const auto& w : kWays) {
    EXPECT_EQ(ShowWith(w.messages), ui::kModalCancel) << w.way;
    EXPECT_FALSE(pAbout->Visible()) << w.way;
    EXPECT_TRUE(IsWindowEnabled(pMain->hwnd())) << w.way;
  }
}

TEST_F(AboutWindowTest, EscapeDoesNothingAndTheMainWindowIsDisabledMeanwhile) {
  // Both start at the opposite of what is expected, so the test fails if the watcher never sees
  // the WM_CLOSE.
  bool open_after_escape = false, main_enabled = true;
  MessageWatcher watcher([&](const MSG& msg) {
    // WM_CLOSE is queued behind both Escape messages, so by now they have been handled and the box
    // must still be open without a result.
    if (msg.message == WM_CLOSE && msg.hwnd == pAbout->hwnd()) {
      open_after_escape = pAbout->Visible() && pAbout->modal_result() == ui::kModalNone;
      main_enabled = IsWindowEnabled(pMain->hwnd()) != FALSE;
    }
  });
  pMain->Show();
  const HWND ok = pAbout->pBtnOk.hwnd();
  EXPECT_EQ(ShowWith({{ok, WM_KEYDOWN, VK_ESCAPE, 1}, {ok, WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0000001)},
                      {pAbout->hwnd(), WM_CLOSE, 0, 0}}),
            ui::kModalCancel);
  EXPECT_TRUE(open_after_escape);
  EXPECT_FALSE(main_enabled);
  EXPECT_TRUE(IsWindowEnabled(pMain->hwnd()));
}

TEST_F(AboutWindowTest, OpensCentredOverTheMainWindowFirstAndThenWhereItWasClosed) {
  pMain->Show();
  SetWindowPos(pMain->hwnd(), nullptr, 100, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  RECT main{}, about{};
  GetWindowRect(pMain->hwnd(), &main);
  GetWindowRect(pAbout->hwnd(), &about);
  const int width = about.right - about.left, height = about.bottom - about.top;
  ASSERT_EQ(ShowWith({{pAbout->hwnd(), WM_CLOSE, 0, 0}}), ui::kModalCancel);
  const POINT first = TopLeft(pAbout->hwnd());
  // For a main window 500 wide at 100 and a box 335 wide: 100 + 165 / 2 = 182, rounded down.
  EXPECT_EQ(first.x, main.left + (main.right - main.left - width) / 2);
  EXPECT_EQ(first.y, main.top + (main.bottom - main.top - height) / 2);
  // Moved and closed; the main window moves too: the box reopens where it was left.
  SetWindowPos(pAbout->hwnd(), nullptr, 37, 41, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Moving the main window as well tells the two cases apart: centring again would not give 37,
  // 41.
  SetWindowPos(pMain->hwnd(), nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // Has to be queued before Choose, which returns only when the showing is over.
  PostMessageA(pAbout->hwnd(), WM_CLOSE, 0, 0);  // ends the modal showing of Help > About
  Choose(pMain->About1);
  const POINT second = TopLeft(pAbout->hwnd());
  EXPECT_EQ(second.x, 37);
  EXPECT_EQ(second.y, 41);
}

TEST_F(AboutWindowTest, ANegativeCentredPositionIsRaisedToZero) {
  pMain->Show();
  // Far enough out that centring gives negative values: a main window 500 wide and a box 335 wide
  // would put the left edge at -600 + 82 = -518.
  SetWindowPos(pMain->hwnd(), nullptr, -600, -400, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ASSERT_EQ(ShowWith({{pAbout->hwnd(), WM_CLOSE, 0, 0}}), ui::kModalCancel);
  const POINT at = TopLeft(pAbout->hwnd());
  EXPECT_EQ(at.x, 0);
  EXPECT_EQ(at.y, 0);
}

}  // namespace
}  // namespace zond
