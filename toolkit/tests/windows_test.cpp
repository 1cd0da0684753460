// Framed windows: the rectangle each kind gives, the frame, titles and mouse decorations,
// shadows (clipped to the screen), and that closing puts back every cell, every shadowed
// attribute and the console's window, cursor and attribute.
#include "toolkit/windows.h"

#include <gtest/gtest.h>

#include <string>

#include "rtl/console.h"
#include "rtl/system.h"
#include "toolkit/input.h"
#include "toolkit/screen.h"
#include "toolkit/tests/toolkit_test_fixture.h"

namespace toolkit {
namespace {

using WindowsTest = ToolkitTest;

// The tests open framed windows on a simulated screen and compare frame, shadow, title and
// decorations with literal cells. Corners holds a rectangle in 1-based screen cells, used both for
// an expected frame and for the console window that Interior reports. Where closing is tested, a
// snapshot of the whole screen is taken before opening and must match afterwards; open windows
// form a stack, so each close takes the newest. Interior and the window queries are read inside
// Run's body, while the program is alive, whereas cells can also be read after it.
struct Corners {
  int left, top, right, bottom;  // 1-based screen cells
  friend bool operator==(const Corners&, const Corners&) = default;
};
// wind_min and wind_max pack a 0-based column in the low byte and a 0-based row in the high byte.
// An interior starting at (44, 10) is stored as 0x092B: 2Bh is 43 and 09h is 9, and adding 1 to
// each gives screen cells.
Corners Interior() {
  const rtl::ConsoleState& c = rtl::Console();
  return {(c.wind_min & 0xFF) + 1, (c.wind_min >> 8) + 1, (c.wind_max & 0xFF) + 1,
          (c.wind_max >> 8) + 1};
}

TEST_F(WindowsTest, EachKindReadsItsCoordinatesItsOwnWay) {
  struct Row {
    int kind, x1, y1, c, d;
    Corners frame;
  } rows[] = {
      {2, 43, 9, 13, 7, {43, 9, 59, 17}},  // the engine's seven-item menu
      {1, 10, 5, 20, 4, {10, 5, 33, 10}},  {7, 10, 5, 20, 4, {10, 5, 33, 10}},
      {8, 10, 5, 20, 4, {10, 5, 33, 10}},  {3, 10, 5, 30, 12, {10, 5, 30, 12}},
      {5, 10, 5, 30, 12, {10, 5, 30, 12}}, {6, 10, 5, 30, 12, {10, 5, 30, 12}},
      {4, 10, 5, 20, 4, {10, 5, 30, 12}},  {0, 10, 5, 30, 12, {10, 5, 30, 12}},
  };
  // For kinds 1, 2, 7 and 8, c and d are a content size: the frame ends at x1 + c + 3 and y1 + d +
  // 1, so 43 + 13 + 3 = 59 and 9 + 7 + 1 = 17. For kinds 0, 3, 5 and 6 they are the right and
  // bottom edge themselves. Kind 4 ends at 10 + 20 = 30 and 5 + 4 + 3 = 12.
  for (const Row& r : rows) {
    // Without a mouse no close box or scroll bar replaces the frame characters checked below.
    Start("mouse=no");
    Run([&] {
      SetColors(0x1F1F1F07, 0, 0);
      OpenWindow(r.x1, r.y1, r.c, r.d, "", kDoubleFrame, kTitleTopCentre, r.kind, false);
      Corners f = r.frame;
      EXPECT_EQ(Interior(), (Corners{f.left + 1, f.top + 1, f.right - 1, f.bottom - 1}))
          << "kind " << r.kind;
      if (r.kind == 2) {
        // The interior, columns 44 to 58, is two wider than the content of 13, while its height
        // equals d.
        EXPECT_EQ(WindowWidth(), 15);
        EXPECT_EQ(WindowHeight(), 7);
      }
    });
    const Corners& f = r.frame;
    EXPECT_EQ(Char(f.left, f.top), 0xC9) << r.kind;
    EXPECT_EQ(Char(f.right, f.top), 0xBB) << r.kind;
    EXPECT_EQ(Char(f.left, f.bottom), 0xC8) << r.kind;
    EXPECT_EQ(Char(f.right, f.bottom), 0xBC) << r.kind;
    EXPECT_EQ(Chars(f.left + 1, f.top, f.right - f.left - 1),
              std::string(static_cast<size_t>(f.right - f.left - 1), '\xCD'))
        << r.kind;
    EXPECT_EQ(Char(f.left, f.bottom - 1), 0xBA) << r.kind;
    EXPECT_EQ(Char(f.right, f.top + 1), 0xBA) << r.kind;
    EXPECT_EQ(Char(f.right + 1, f.top), ' ') << r.kind;  // nothing beyond the frame
    EXPECT_EQ(Char(f.left, f.bottom + 1), ' ') << r.kind;
    EXPECT_EQ(Attr(f.right, f.bottom), 0x1F) << r.kind;
  }
}

TEST_F(WindowsTest, ThreeWindowsOpenedAndClosedRestoreEverything) {
  FillPattern();
  Run([&] {
    SetColors(0x1E1F1F07, 0, 0);
    // Window, cursor and attribute are all set away from their defaults, so a close that merely
    // reset the console would fail.
    rtl::Window(3, 4, 70, 22);
    rtl::GotoXY(7, 5);
    rtl::SetTextAttr(0x5A);  // interior text of the first window, and what closing restores
    const std::vector<uint8_t> before = Screen();
    // A copy, not a reference: the console's state changes with each window opened below.
    const rtl::ConsoleState console = rtl::Console();
    const uint32_t heap = rtl::MemAvail();

    OpenWindow(43, 9, 13, 7, " One ", kDoubleFrame, kTitleTopCentre, 2, true);
    std::vector<uint8_t> after_one = Screen();
    // The frame spans (43, 9) to (59, 17). Its shadow is row 18 from column 45, and columns 60 and
    // 61 from row 10 down.
    EXPECT_EQ(Attr(45, 18), 0x07);                        // the shadow row starts two columns in
    EXPECT_EQ(Char(45, 18), before[(17 * 80 + 44) * 2]);  // characters show through
    EXPECT_EQ(Attr(60, 10), 0x07);
    EXPECT_EQ(Attr(61, 17), 0x07);
    // The cells just before the shadow begins, left of its row and above its columns, keep their
    // old attributes.
    EXPECT_EQ(Attr(44, 18), before[(17 * 80 + 43) * 2 + 1]);
    EXPECT_EQ(Attr(60, 9), before[(8 * 80 + 59) * 2 + 1]);

    // The colours change between windows, so closing has to rely on what each window saved and not
    // on the current colours.
    SetColors(0x4F4E4F70, 0, 0);
    // Ends at (73, 21) and covers part of the first window and of its shadow, which closing must
    // bring back as well.
    OpenWindow(50, 12, 20, 8, " Two ", kSingleFrame, kTitleBottomLeft, 7, true);
    SetColors(0x2F2F2F08, 0, 0);
    OpenColorWindow(1, 1, 80, 25, " Three ", kDoubleFrame, kTitleTopRight, 3, 0x30, 0x31, 0x32,
                    0x08, true);  // its shadow lies wholly off the screen
    EXPECT_EQ(WindowCount(), 3);
    // At the least, three window records and the 4000 bytes under the full-screen window are taken
    // from the heap.
    EXPECT_LT(rtl::MemAvail(), heap - 3 * kWindowRecordBytes - 80 * 25 * 2);

    CloseWindow();
    CloseWindow();
    // With the two newer windows gone, the first must stand as it did right after opening, shadow
    // included.
    EXPECT_EQ(Screen(), after_one);
    CloseWindow();
    EXPECT_EQ(WindowCount(), 0);
    EXPECT_EQ(Screen(), before);
    EXPECT_EQ(rtl::Console().wind_min, console.wind_min);
    EXPECT_EQ(rtl::Console().wind_max, console.wind_max);
    EXPECT_EQ(rtl::WhereX(), 7);
    EXPECT_EQ(rtl::WhereY(), 5);
    EXPECT_EQ(rtl::TextAttr(), 0x5A);
    EXPECT_EQ(rtl::MemAvail(), heap);
    CloseWindow();  // none open: nothing happens
    EXPECT_EQ(Screen(), before);
  });
}

TEST_F(WindowsTest, CloseAllWindowsClosesEveryOne) {
  FillPattern();
  Run([&] {
    const std::vector<uint8_t> before = Screen();
    // Each window overlaps the one before, so its saved cells contain parts of older windows.
    // Closing in any order but newest first would leave pieces behind.
    for (int i = 0; i < 4; ++i) {
      OpenWindow(5 + i * 3, 3 + i, 20, 5, "", kSingleFrame, 0, 1, true);
    }
    CloseAllWindows();
    EXPECT_EQ(WindowCount(), 0);
    EXPECT_EQ(Screen(), before);
  });
}

TEST_F(WindowsTest, ShadowsAreClippedToTheScreen) {
  // The frame reaches the last column and row, so the whole shadow would fall off the
  // screen: into the next rows and past the visible area.
  FillPattern();
  // The 400 bytes after row 25 are video memory too, though not displayed; a shadow row drawn at
  // row 26 would land there unseen.
  const std::vector<uint8_t> beyond_before = [&] {
    std::vector<uint8_t> b(400);
    machine_->memory().ReadBlock(Cell(1, 26), b);
    return b;
  }();
  Run([&] {
    const std::vector<uint8_t> before = Screen();
    SetColors(0x1F1F1F00, 0, 0);
    OpenWindow(61, 16, 80, 25, "", kDoubleFrame, 0, 3, true);
    std::vector<uint8_t> open = Screen();
    // Column 81 of a row has the same address as column 1 of the next, so an unclipped shadow
    // would show up in columns 1 and 2. In the snapshot, offsets 1 and 3 of a row are the
    // attributes of those columns.
    for (int y = 17; y <= 25; ++y) EXPECT_EQ(Attr(1, y), before[(y - 1) * 160 + 1]) << y;
    for (int y = 17; y <= 25; ++y) EXPECT_EQ(Attr(2, y), before[(y - 1) * 160 + 3]) << y;
    CloseWindow();
    EXPECT_EQ(Screen(), before);

    // One column of shadow fits beside the frame, the other and the row do not.
    OpenWindow(50, 20, 79, 25, "", kDoubleFrame, 0, 3, true);
    for (int y = 21; y <= 25; ++y) EXPECT_EQ(Attr(80, y), 0x00) << y;
    // The lost column, 81, would start on row 21 and so appear in column 1 from row 22 on.
    for (int y = 22; y <= 25; ++y) EXPECT_EQ(Attr(1, y), before[(y - 1) * 160 + 1]) << y;
    CloseWindow();
    EXPECT_EQ(Screen(), before);
  });
  std::vector<uint8_t> beyond(400);
  machine_->memory().ReadBlock(Cell(1, 26), beyond);
  EXPECT_EQ(beyond, beyond_before);
}

TEST_F(WindowsTest, TitlesAreCutAndPlacedByPosition) {
  struct Row {
    int pos;
    std::string title;
    int row;     // relative to the frame: 1 top, 0 bottom
    int column;  // frame column of the first character shown; 0 none
    std::string shown;
  } rows[] = {
      // Frame of 17 columns (kind 2, content 13).
      {kTitleTopLeft, " Menu ", 1, 2, " Menu "},
      {kTitleTopCentre, " Menu ", 1, 6, " Menu "},
      {kTitleTopRight, " Menu ", 1, 10, " Menu "},
      {kTitleBottomLeft, "ab", 0, 2, "ab"},
      {kTitleBottomCentre, "abc", 0, 8, "abc"},
      {kTitleBottomRight, "abc", 0, 13, "abc"},
      // Wider than the frame: the column comes from the full length, then the title is
      // cut to width - 2.
      {kTitleTopLeft, "0123456789ABCDEFGHIJ", 1, 2, "0123456789ABCDE"},
      {kTitleTopCentre, "0123456789ABCDEFGHIJ", 1, 0, ""},  // column (17 - 20) div 2 + 1 = 0
      {kTitleTopRight, "0123456789ABCDEFGHIJ", 1, 0, ""},
  };
  // In a frame of 17, the left title starts at 17 div 9 + 1 = 2, the six-character centred one at
  // (17 - 6) div 2 + 1 = 6 and the right one at 17 - 6 - 1 = 10. A title whose column comes out
  // below 1 is not drawn.
  for (const Row& r : rows) {
    Start("mouse=no");
    Run([&] {
      SetColors(0x4E1F1F07, 0, 0);
      OpenWindow(43, 9, 13, 7, r.title, kDoubleFrame, r.pos, 2, false);
    });
    int y = r.row == 1 ? 9 : 17;
    // The 15 cells between the corners; if no title is drawn they are all frame characters.
    std::string edge = Chars(44, y, 15);
    if (r.column == 0) {
      EXPECT_EQ(edge, std::string(15, '\xCD')) << r.pos << r.title;
      continue;
    }
    // Frame column 1 is screen column 43, hence the 42.
    EXPECT_EQ(Chars(42 + r.column, y, static_cast<int>(r.shown.size())), r.shown)
        << r.pos << " " << r.title;
    EXPECT_EQ(Attr(42 + r.column, y), 0x4E);
    EXPECT_EQ(Char(59, y), r.row == 1 ? 0xBB : 0xBC);  // the corner survives
  }

  Start();
  Run([&] {
    std::string long_title(70, 'x');
    // Marks the 63rd character, so that the stored title shows exactly where it was cut.
    long_title[62] = 'y';
    OpenWindow(1, 1, 80, 25, long_title, kDoubleFrame, kTitleTopLeft, 3, false);
    EXPECT_EQ(TopWindow()->title, std::string(62, 'x') + "y");
  });
  EXPECT_EQ(Chars(9, 1, 63), std::string(62, 'x') + "y");  // 80 div 9 + 1
  EXPECT_EQ(Char(72, 1), 0xCD);
}

TEST_F(WindowsTest, ScrollBarsAndCloseBoxOnlyWithAMouse) {
  struct Row {
    const char* profile;
    int kind;
    bool vertical, horizontal;
  } rows[] = {{"mouse=yes", 1, true, true},
              {"mouse=yes", 2, true, false},
              {"mouse=yes", 7, false, false},
              {"mouse=no", 1, false, false},
              {"mouse=no", 2, false, false}};
  for (const Row& r : rows) {
    Start(r.profile);
    Run([&] {
      // Has to precede OpenWindow, as the decorations depend on the mouse it finds.
      InitMouse();
      SetColors(0x1E1F1F07, 0, 0);
      OpenWindow(10, 5, 20, 6, " T ", kDoubleFrame, kTitleTopCentre, r.kind, false);
    });
    // Frame (10, 5) to (33, 12).
    std::string tag = std::string(r.profile) + " kind " + std::to_string(r.kind);
    // In these rows the close box comes and goes with the vertical bar, so one flag serves for
    // both.
    bool box = r.vertical;
    EXPECT_EQ(Chars(11, 5, 3), box ? "[\xFE]" : "\xCD\xCD\xCD") << tag;
    // The vertical bar takes the right frame column between the corners, with arrows at rows 6 and
    // 11 and the track between. The horizontal one does the same on the bottom row, with arrows at
    // columns 11 and 32.
    EXPECT_EQ(Char(33, 6), r.vertical ? 0x1E : 0xBA) << tag;
    EXPECT_EQ(Char(33, 11), r.vertical ? 0x1F : 0xBA) << tag;
    EXPECT_EQ(Chars(33, 7, 1), r.vertical ? "\xB1" : "\xBA") << tag;
    EXPECT_EQ(Char(11, 12), r.horizontal ? 0x11 : 0xCD) << tag;
    EXPECT_EQ(Char(32, 12), r.horizontal ? 0x10 : 0xCD) << tag;
    EXPECT_EQ(Chars(12, 12, 20), std::string(20, r.horizontal ? '\xB1' : '\xCD')) << tag;
    // The close box has the frame's colour, 1F, and not the title's 1E.
    EXPECT_EQ(Attr(11, 5), 0x1F) << tag;
  }
}

TEST_F(WindowsTest, ColourWindowClearsItsInterior) {
  FillPattern();
  Run([&] {
    rtl::SetTextAttr(0x07);
    // The four colours are title, frame, text and shadow. Content of 10 by 3 puts the frame at
    // (20, 5) to (33, 9), so the interior is columns 21 to 32 and rows 6 to 8.
    OpenColorWindow(20, 5, 10, 3, "", kSingleFrame, 0, 8, 0x1E, 0x1F, 0x4E, 0x07, false);
    EXPECT_EQ(rtl::TextAttr(), 0x4E);
    EXPECT_EQ(Colors().title_color, 0x1E);
  });
  EXPECT_EQ(Chars(21, 6, 12), std::string(12, ' '));
  // The last interior cell: clearing must reach the far corner and use the window's text colour,
  // while the frame cell beside it keeps 1F.
  EXPECT_EQ(Attr(32, 8), 0x4E);
  EXPECT_EQ(Char(33, 8), 0xB3);
  EXPECT_EQ(Attr(33, 8), 0x1F);
}

}  // namespace
}  // namespace toolkit
