// The drawing layer: colours and their packing, adapter tests, the screen measurement, the
// three ways of addressing video memory and their clipping rules, rectangles, boxes, the
// title bar, the desktop, the cursor shape and fonts.
#include "toolkit/screen.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/bios/bios_video.h"
#include "platform/video/vga.h"
#include "rtl/console.h"
#include "rtl/system.h"
#include "toolkit/tests/toolkit_test_fixture.h"
#include "toolkit/toolkit.h"

namespace toolkit {
namespace {

using ScreenTest = ToolkitTest;

// Each test hands a body to Run, which executes it as a program on a simulated machine, then
// compares bytes of video memory, BIOS data or port traffic with literal values. Start builds a
// fresh machine for a given profile; without it, Run makes a default one on first use and later
// runs share it. Coordinates are 1-based, and the window-relative calls count from the corner last
// set with rtl::Window, while the checking helpers take screen cells. Values owned by the running
// program, such as the text attribute, are checked inside the body; memory can also be read after
// it.
TEST_F(ScreenTest, SetColorsUnpacksTheGroupsAndZeroLeavesAGroupAlone) {
  Run([&] {
    // Each byte is one colour, highest first: 0x1F2E3D07 gives title 1F, frame 2E, text 3D and
    // shadow 07. The second group uses only its low three bytes, and the third holds two.
    SetColors(0x1F2E3D07, 0x00F0E7A1, 0x4E5F);
    const ColorSet& c = Colors();
    EXPECT_EQ(c.title_color, 0x1F);
    EXPECT_EQ(c.frame_color, 0x2E);
    EXPECT_EQ(rtl::TextAttr(), 0x3D);
    EXPECT_EQ(c.shadow_color, 0x07);
    EXPECT_EQ(c.bar_color, 0xF0);
    EXPECT_EQ(c.hot_key_color, 0xE7);
    EXPECT_EQ(c.disabled_color, 0xA1);
    EXPECT_EQ(c.button_color, 0x4E);
    EXPECT_EQ(c.button_shadow_color, 0x5F);
    // Only the middle group is non-zero, so the bar becomes 01 while title, text and button keep
    // their values. c is a reference and shows the change without being fetched again.
    SetColors(0, 0x00010203, 0);
    EXPECT_EQ(c.title_color, 0x1F);
    EXPECT_EQ(rtl::TextAttr(), 0x3D);
    EXPECT_EQ(c.bar_color, 0x01);
    EXPECT_EQ(c.button_color, 0x4E);
  });
}

TEST_F(ScreenTest, WithoutAVgaColoursLoseTheBlinkBit) {
  struct Row {
    const char* profile;
    bool vga;
    uint8_t title, text, bar, button;
  } rows[] = {
      {"video=vga", true, 0xF1, 0xE0, 0x8F, 0x9E},
      {"video=mcga", false, 0x71, 0x60, 0x0F, 0x1E},
      {"video=ega", false, 0x71, 0x60, 0x0F, 0x1E},
      {"video=cga", false, 0x71, 0x60, 0x0F, 0x1E},
  };
  // Bit 7 of an attribute is the blink bit or, on a VGA set up for it, the bright background. The
  // other adapters lose it: F1 becomes 71, E0 becomes 60, 8F becomes 0F and 9E becomes 1E.
  for (const Row& r : rows) {
    Start(r.profile);
    Run([&] {
      EXPECT_EQ(IsVga(), r.vga) << r.profile;
      SetColors(0xF1F1E0F7, 0x008F8F8F, 0x9E9E);
      EXPECT_EQ(Colors().title_color, r.title) << r.profile;
      EXPECT_EQ(rtl::TextAttr(), r.text) << r.profile;
      EXPECT_EQ(Colors().bar_color, r.bar) << r.profile;
      EXPECT_EQ(Colors().button_color, r.button) << r.profile;
      // The background comes first: 0x0E and 0x01 pack to E1, and dropping bit 7 leaves 61. The
      // mask therefore has to apply here as well as in SetColors.
      SetTextColor(0x0E, 0x01);
      EXPECT_EQ(rtl::TextAttr(), r.vga ? 0xE1 : 0x61) << r.profile;
    });
  }
}

TEST_F(ScreenTest, BrightBackgroundsOnlyOnAVga) {
  for (const char* profile : {"video=vga", "video=ega"}) {
    Start(profile);
    Run([&] { EnableBrightBackgrounds(); });
    // The expected value is true for the EGA: there the call must leave blinking on, and only the
    // VGA trades it for bright backgrounds.
    EXPECT_EQ(machine_->Get<platform::Vga>().blink(), std::string(profile) != "video=vga")
        << profile;
  }
}

TEST_F(ScreenTest, ScreenSizeComesFromTheBios) {
  struct Row {
    const char* profile;
    int rows;
  } rows[] = {{"", 25},         {"rows=28", 28},           {"rows=43", 43},
              {"rows=50", 50},  {"video=ega;rows=43", 43}, {"video=cga", 25},
              {"video=mda", 25}};
  for (const Row& r : rows) {
    Start(r.profile);
    Run([&] {
      // InitScreen takes the measurement that ScreenRows and ScreenCols report, so it has to run
      // on each new machine before they are read.
      InitScreen();
      EXPECT_EQ(ScreenRows(), r.rows) << r.profile;
      EXPECT_EQ(ScreenCols(), 80) << r.profile;
    });
  }
}

TEST_F(ScreenTest, VideoSegmentAndRowLengthFollowTheModeByte) {
  // A segment of 0 together with 0 columns marks a mode byte for which there is no address to
  // write to.
  struct Row {
    uint8_t mode;
    uint16_t segment;
    int columns;
  } rows[] = {{0x00, 0xB800, 40}, {0x03, 0xB800, 80},  {0x06, 0xB800, 80},  {0x07, 0xB000, 80},
              {0x08, 0, 0},       {0x0D, 0xA000, 40},  {0x12, 0xA000, 80},  {0x13, 0xA000, 40},
              {0x14, 0, 0},       {0x54, 0xB800, 132}, {0x57, 0xB000, 132}, {0x58, 0xA000, 100},
              {0x5A, 0, 0},       {0x5E, 0xA000, 80},  {0x5F, 0, 0},        {0xFF, 0, 0}};
  Run([&] {
    for (const Row& r : rows) {
      // Address 0x449 is the BIOS data byte holding the current video mode. Poking it changes no
      // real mode, so the test shows that both functions work from this byte, and read it again on
      // each call.
      machine_->memory().Write8(0x449, r.mode);
      EXPECT_EQ(VideoSegment(), r.segment) << int{r.mode};
      EXPECT_EQ(ScreenColumns(), r.columns) << int{r.mode};
    }
    // The last row left 0xFF in the byte; this puts 80-column colour text back before the program
    // ends.
    machine_->memory().Write8(0x449, 0x03);
  });
}

TEST_F(ScreenTest, DirectWritesRunOnPastColumn80AndKeepOrSetAttributes) {
  Run([&] {
    rtl::SetTextAttr(0x1E);
    // Columns 78 to 80 take "abc", and the next two addresses are columns 1 and 2 of row 4.
    // PutString uses the current text attribute, 1E.
    PutString(78, 3, "abcde");
    PutStringAttr(1, 5, "xy", 0x4F);
    // Seeds an attribute that differs from the current 1E, so that a PutChars which wrote
    // attributes would be noticed.
    machine_->memory().Write8(Cell(10, 6) + 1, 0x2A);
    PutChars(10, 6, "Q");
  });
  EXPECT_EQ(Chars(78, 3, 3), "abc");
  EXPECT_EQ(Chars(1, 4, 2), "de");  // no wrapping control: the next row goes on
  EXPECT_EQ(Attr(2, 4), 0x1E);
  EXPECT_EQ(Attrs(1, 5, 2), (std::vector<uint8_t>{0x4F, 0x4F}));
  EXPECT_EQ(Char(10, 6), 'Q');
  EXPECT_EQ(Attr(10, 6), 0x2A);
}

TEST_F(ScreenTest, MonochromeAttributesAreMadeVisible) {
  Start("video=mda");
  // Monochrome text memory starts at B000h. Cell builds its addresses from this field, so without
  // the change the checks would read the colour segment instead.
  segment_ = 0xB000;
  Run([&] {
    PutStringAttr(1, 1, "a", 0x1E);
    PutStringAttr(2, 1, "b", 0x17);
    PutStringAttr(3, 1, "c", 0x70);
  });
  // The background half of each attribute stays and the foreground half is replaced: 1E becomes
  // 10, 17 becomes 1F and 70 becomes 7F.
  EXPECT_EQ(Attrs(1, 1, 3), (std::vector<uint8_t>{0x10, 0x1F, 0x7F}));
}

TEST_F(ScreenTest, PaintAttrStopsAtColumn80) {
  Run([&] {
    // Ten cells from column 75 would reach column 84; only the six up to column 80 may be painted.
    PaintAttr(75, 2, 0x1, 0xE, 10, false);
    rtl::Window(11, 11, 30, 15);
    PaintAttr(3, 2, 0x4, 0xF, 2, true);  // screen (13, 12) and (14, 12)
  });
  for (int x = 75; x <= 80; ++x) EXPECT_EQ(Attr(x, 2), 0x1E) << x;
  EXPECT_EQ(Attr(1, 3), 0x07);  // the run is cut, not carried into the next row
  EXPECT_EQ(Attr(74, 2), 0x07);
  EXPECT_EQ(Attrs(12, 12, 4), (std::vector<uint8_t>{0x07, 0x4F, 0x4F, 0x07}));
}

TEST_F(ScreenTest, WindowRelativeWritesClipToTheWindow) {
  FillPattern();
  std::vector<uint8_t> before;
  Run([&] {
    before = Screen();
    rtl::Window(11, 6, 20, 8);    // 10 x 3
    // These four calls start outside the window, to the right, below, to the left and above. Each
    // must be dropped whole, which comparing the entire screen proves.
    FastWrite(11, 1, "x", 0x1F);  // beyond the width
    FastWrite(1, 4, "x", 0x1F);   // below the window
    FastWrite(0, 1, "x", 0x1F);
    FastFill(1, 0, 3, 'x', 0x1F);
    EXPECT_EQ(Screen(), before);
    // Window column 8 is screen column 18, so three cells remain up to column 20 and "def" is
    // lost.
    FastWrite(8, 1, "abcdef", 0x1F);  // cut at the right edge, no wrap
    // Starts at screen (19, 8); of the 20 cells asked for, two fit.
    FastFill(9, 3, 20, '#', 0x2F);
  });
  // The fourth cell, column 21, lies just outside the window and must keep its old character.
  // Subtracting 0xB8000 turns a memory address into an index into the snapshot.
  EXPECT_EQ(Chars(18, 6, 4),
            "abc" + std::string(1, static_cast<char>(before[Cell(21, 6) - 0xB8000])));
  EXPECT_EQ(Attr(20, 6), 0x1F);
  // A wrapped write would put 'd' here. The pattern holds capital letters only, so it cannot
  // produce one by chance.
  EXPECT_NE(Char(11, 7), 'd');
  EXPECT_EQ(Chars(19, 8, 2), "##");
  EXPECT_EQ(Attr(21, 8), before[Cell(21, 8) + 1 - 0xB8000]);
}

TEST_F(ScreenTest, SaveWindowAndRestoreWindowRoundTrip) {
  FillPattern();
  for (bool snow : {false, true}) {
    Run([&] {
      rtl::SetCheckSnow(snow);
      // Taken anew in each pass, since both passes run on the same machine with no Start between
      // them.
      std::vector<uint8_t> before = Screen();
      rtl::Window(5, 3, 12, 9);
      std::vector<uint8_t> saved;
      SaveWindow(saved);
      EXPECT_EQ(saved.size(), WindowBufferSize());
      // Columns 5 to 12 and rows 3 to 9 make 8 by 7 cells of two bytes, 112 in all.
      EXPECT_EQ(saved.size(), 8u * 7u * 2u);
      FillWindow('.', 0x70);
      EXPECT_EQ(Char(5, 3), '.');
      EXPECT_EQ(Attr(12, 9), 0x70);
      EXPECT_NE(Screen(), before);
      RestoreWindow(saved);
      EXPECT_EQ(Screen(), before) << "snow " << snow;
      RestoreWindow(std::span(saved).first(5));  // a short buffer: no more than it holds
      EXPECT_EQ(Screen(), before);
      rtl::Window(1, 1, 80, 25);
    });
  }
}

TEST_F(ScreenTest, SnowCheckWaitsForRetraceOnEveryCell) {
  Run([&] {
    rtl::SetCheckSnow(true);
    // Recording covers just the one write, so that port reads made by other calls do not count.
    machine_->ports().Record(true);
    FastWrite(1, 1, "abcd", 0x1F);
    machine_->ports().Record(false);
  });
  int status_reads = 0;
  for (const platform::PortAccess& a : machine_->ports().traffic()) {
    // 3DAh is the colour adapter's status port, whose retrace bits the snow check polls.
    if (a.port == 0x3DA && !a.write) ++status_reads;
  }
  EXPECT_GE(status_reads, 4 * 2);  // at least a clear and a set reading per cell
  EXPECT_EQ(Chars(1, 1, 4), "abcd");
}

TEST_F(ScreenTest, SaveRectStoresSizeThenRowsAndRestoresElsewhere) {
  FillPattern();
  std::vector<uint8_t> rect;
  Run([&] {
    // Both corners are inclusive: columns 3 to 6 and rows 4 to 5 give 4 by 2 cells, so 2 size
    // bytes and 16 cell bytes.
    SaveRect(3, 4, 6, 5, rect);
    RestoreRect(40, 20, rect);
    RestoreRect(1, 1, std::span(rect).first(5));  // width 4, height 2, but only 1.5 cells
  });
  ASSERT_EQ(rect.size(), 2u + 4 * 2 * 2);
  EXPECT_EQ(rect[0], 4);
  EXPECT_EQ(rect[1], 2);
  for (int dy = 0; dy < 2; ++dy) {
    for (int dx = 0; dx < 4; ++dx) {
      EXPECT_EQ(Char(40 + dx, 20 + dy), rect[2 + (dy * 4 + dx) * 2]);
      EXPECT_EQ(Attr(40 + dx, 20 + dy), rect[3 + (dy * 4 + dx) * 2]);
    }
  }
  EXPECT_EQ(Char(1, 1), rect[2]);
  EXPECT_EQ(Char(2, 1), rect[4]);
  // Five bytes end after the second cell's character, rect[4]. Its attribute was not supplied, so
  // the one on screen must not have become rect[5]; in the pattern the two differ, 17 against 40.
  EXPECT_NE(Attr(2, 1), rect[5]);
}

TEST_F(ScreenTest, DrawBoxUsesTheStyleTableAndKeepsItsColour) {
  struct Row {
    int style;
    const char* chars;  // TL TR BL BR top bottom left right
  } rows[] = {{1, "\xDA\xBF\xC0\xD9\xC4\xC4\xB3\xB3"}, {2, "\xC9\xBB\xC8\xBC\xCD\xCD\xBA\xBA"},
              {3, "\xD6\xB7\xD3\xBD\xC4\xC4\xBA\xBA"}, {4, "\xD5\xB8\xD4\xBE\xCD\xCD\xB3\xB3"},
              {5, "\xDC\xDC\xDF\xDF\xDC\xDF\xDD\xDE"}, {6, "\xDE\xDD\xDE\xDD\xDF\xDC\xDE\xDD"},
              {7, "\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0"}, {10, "\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB"}};
  for (const Row& r : rows) {
    // A fresh machine for each style, so that the blank inside is not left over from the box
    // before.
    Start();
    Run([&] {
      rtl::Window(11, 6, 40, 20);
      DrawBox(2, 3, 6, 5, r.style, 1, 14);  // screen (12, 8) to (16, 10)
      // Background 1 and foreground 14 pack to 1E, which DrawBox leaves as the current text
      // attribute.
      EXPECT_EQ(rtl::TextAttr(), 0x1E);
    });
    // Plain char may be signed, in which case 0xDA would compare as a negative number; the cast
    // keeps it equal to the byte read from memory.
    auto ch = [&](int i) { return static_cast<uint8_t>(r.chars[i]); };
    EXPECT_EQ(Char(12, 8), ch(0)) << r.style;
    EXPECT_EQ(Char(16, 8), ch(1)) << r.style;
    EXPECT_EQ(Char(12, 10), ch(2)) << r.style;
    EXPECT_EQ(Char(16, 10), ch(3)) << r.style;
    EXPECT_EQ(Chars(13, 8, 3), std::string(3, r.chars[4])) << r.style;
    EXPECT_EQ(Chars(13, 10, 3), std::string(3, r.chars[5])) << r.style;
    EXPECT_EQ(Char(12, 9), ch(6)) << r.style;
    EXPECT_EQ(Char(16, 9), ch(7)) << r.style;
    EXPECT_EQ(Char(13, 9), ' ') << r.style;  // the inside is left alone
    EXPECT_EQ(Attr(16, 10), 0x1E) << r.style;
  }
}

TEST_F(ScreenTest, TitleBarAndDesktop) {
  for (const char* profile : {"video=vga", "video=ega"}) {
    Start(profile);
    Run([&] { DrawTitleBar("Sonaxis"); });
    uint8_t marks = std::string(profile) == "video=vga" ? 0xF0 : 0x70;
    EXPECT_EQ(Chars(1, 1, 3), "\x20\x16\x20");
    EXPECT_EQ(Chars(78, 1, 3), "\x20\x1F\x20");
    EXPECT_EQ(Attrs(1, 1, 3), std::vector<uint8_t>(3, marks)) << profile;
    EXPECT_EQ(Attr(80, 1), marks);
    EXPECT_EQ(Chars(37, 1, 7), "Sonaxis");  // 40 - 7 div 2
    // The title has its own colour. Column 4 is the first cell after the left mark, and column 44
    // the first after the title, 37 + 7.
    EXPECT_EQ(Attr(37, 1), 0x1E);
    EXPECT_EQ(Attr(4, 1), 0x1F);
    EXPECT_EQ(Attr(44, 1), 0x1F);
  }

  Start();
  Run([&] { DrawDesktop(); });
  EXPECT_EQ(Chars(1, 1, 80), std::string(80, ' '));
  EXPECT_EQ(Attr(1, 1), 0x70);
  EXPECT_EQ(Chars(1, 25, 80), std::string(80, ' '));
  EXPECT_EQ(Attr(80, 25), 0x70);
  EXPECT_EQ(Chars(1, 2, 80), std::string(80, '\xB2'));
  EXPECT_EQ(Attr(40, 24), 0x3F);
  // The BIOS keeps the cursor's start line at 0x461 and its end line at 0x460. A start below the
  // end, 13h after 12h, shows no cursor.
  EXPECT_EQ(machine_->memory().Read8(0x461), 0x13);  // cursor start line: hidden
  EXPECT_EQ(machine_->memory().Read8(0x460), 0x12);
}

TEST_F(ScreenTest, CursorShapeRemembersThePreviousOne) {
  Run([&] {
    // Joins start and end line into one word, start in the high byte, the form in which the
    // kCursor constants are compared.
    auto shape = [&] {
      return static_cast<uint16_t>(machine_->memory().Read8(0x461) << 8 |
                                   machine_->memory().Read8(0x460));
    };
    SetCursorShape(kCursorBlock);
    SetCursorShape(kCursorHidden);
    EXPECT_EQ(shape(), kCursorHidden);
    SetCursorShape(kCursorPrevious);  // the shape before the hide
    EXPECT_EQ(shape(), kCursorBlock);
    SetCursorShape(kCursorPrevious);  // and back: each call remembers what it found
    EXPECT_EQ(shape(), kCursorHidden);
  });
  // A new program run is needed, because the calls above have already changed the remembered
  // shape.
  Start();
  Run([&] {
    SetCursorShape(kCursorPrevious);  // the first remembered shape is the underline
    EXPECT_EQ(machine_->memory().Read8(0x461), 0x06);
    EXPECT_EQ(machine_->memory().Read8(0x460), 0x07);
  });
}

TEST_F(ScreenTest, FontsReplaceAGlyphAndChangeTheLineCount) {
  const std::array<uint8_t, 14> arrow = {0x00, 0x40, 0x60, 0x70, 0x78, 0x7C, 0x7E,
                                         0x78, 0x6C, 0x4C, 0x0C, 0x0C, 0x06, 0x00};
  Start("rows=28");
  Run([&] {
    // Measured before the load so that the equality below catches a staging block that was not
    // released.
    uint32_t heap_before = rtl::MemAvail();
    LoadUserFont(0, 255, 14, 1, arrow);
    EXPECT_EQ(rtl::MemAvail(), heap_before);                  // the staging block went back
    LoadUserFont(0, 254, 14, 5, std::span(arrow).first(14));  // only one glyph is there
  });
  auto glyph = machine_->Get<platform::BiosVideo>().Glyph(255);
  // std::equal reads 14 bytes from the glyph, so a shorter one has to stop the test first.
  ASSERT_GE(glyph.size(), 14u);
  // Read after both loads: the second asked for five glyphs from 254, and must not have
  // overwritten 255 with bytes past the data it was given.
  EXPECT_TRUE(std::equal(arrow.begin(), arrow.end(), glyph.begin()));
  EXPECT_TRUE(std::equal(arrow.begin(), arrow.end(),
                         machine_->Get<platform::BiosVideo>().Glyph(254).begin()));

  Start();
  Run([&] {
    LoadRomFont(kRomFont8x8);
    // The measurement must follow the font change. On 400 scan lines an 8-line font gives 50 rows
    // and a 14-line font gives 28.
    InitScreen();
    EXPECT_EQ(ScreenRows(), 50);
    LoadRomFont(kRomFont8x14);
    InitScreen();
    EXPECT_EQ(ScreenRows(), 28);
  });
}

// The engine's start and end around a handler that left the screen in another mode.
TEST_F(ScreenTest, ShutdownPutsTheLineCountBackAndHidesTheCursor) {
  for (int lines : {25, 28, 50}) {
    Start("rows=" + std::to_string(lines));
    Run([&] {
      InitToolkit();
      EXPECT_TRUE(MouseEnabled());
      // Kept before the mode set below, which loses the count; ShutdownToolkit gets it back as its
      // argument.
      const int screen_lines = ScreenRows();
      EXPECT_EQ(screen_lines, lines);
      EnableBrightBackgrounds();
      rtl::TextMode(rtl::kCO80);  // a viewer's mode set: 25 lines, blinking again
      ShutdownToolkit(screen_lines);
      // Measures again, so the next check sees the rows really set and not the number remembered
      // from the start.
      InitScreen();
      EXPECT_EQ(ScreenRows(), lines);
    });
    EXPECT_FALSE(machine_->Get<platform::Vga>().blink()) << lines;
    EXPECT_EQ(machine_->memory().Read8(0x461), 0x13) << lines;
    EXPECT_EQ(machine_->memory().Read8(0x460), 0x12) << lines;
  }
}

}  // namespace
}  // namespace toolkit
