// The text screen's damage tracking and what the terminal writer sends for cells, colours
// and the caret.
#include "hosts/text_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/terminal_writer.h"

namespace hosts {
namespace {

struct Frame {
  std::vector<uint8_t> cells = std::vector<uint8_t>(80 * 25 * 2);
  platform::TextView view;
  Frame() {
    for (size_t i = 0; i < cells.size(); i += 2) cells[i] = ' ', cells[i + 1] = 0x07;
    view.cells = cells;
  }
  void Put(int col, int row, uint8_t ch, uint8_t attr) {
    cells[(row * 80 + col) * 2] = ch;
    cells[(row * 80 + col) * 2 + 1] = attr;
  }
};

// Remembers what a back end was asked to do.
struct Recorder : TextBackEnd {
  int clears = 0, flushes = 0;
  std::vector<std::pair<int, int>> cells;
  Caret caret;
  void Clear() override { ++clears; }
  void SetStyle(const TextStyle&) override {}
  void WriteCell(int col, int row, uint8_t, uint8_t) override { cells.emplace_back(col, row); }
  void SetCaret(const Caret& c) override { caret = c; }
  void Flush() override { ++flushes; }
};

TEST(TextScreen, WritesOnlyWhatChanged) {
  Frame f;
  TextScreen screen;
  Recorder out;
  TextStyle style = DefaultTextStyle();
  EXPECT_EQ(screen.Update(f.view, style, out), 2000);
  EXPECT_EQ(out.clears, 1);
  out.cells.clear();
  EXPECT_EQ(screen.Update(f.view, style, out), 0);
  f.Put(5, 3, 'x', 0x07);
  f.Put(79, 24, ' ', 0x70);  // same character, other attribute
  EXPECT_EQ(screen.Update(f.view, style, out), 2);
  EXPECT_EQ(out.cells, (std::vector<std::pair<int, int>>{{5, 3}, {79, 24}}));
  // A change of blink mode or colours redraws everything; so does Invalidate.
  style.blink = true;
  EXPECT_EQ(screen.Update(f.view, style, out), 2000);
  screen.Invalidate();
  EXPECT_EQ(screen.Update(f.view, style, out), 2000);
  EXPECT_EQ(out.clears, 3);
  EXPECT_EQ(out.flushes, 5);
}

TEST(TextScreen, CaretFollowsTheCursorShape) {
  struct Case {
    int start, end;
    bool visible, block;
  };
  const Case cases[] = {
      {14, 15, true, false}, {0, 15, true, true},    {6, 7, true, false},
      {8, 7, false, false},  {0x20, 7, false, true},
  };
  for (const Case& c : cases) {
    Frame f;
    f.view.cursor_start = static_cast<uint8_t>(c.start);
    f.view.cursor_end = static_cast<uint8_t>(c.end);
    f.view.cursor_col = 10;
    f.view.cursor_row = 2;
    Caret caret = CaretOf(f.view);
    EXPECT_EQ(caret.visible, c.visible) << c.start << "-" << c.end;
    if (c.visible) {
      EXPECT_EQ(caret.block, c.block) << c.start << "-" << c.end;
    }
  }
  Frame off;
  off.view.cursor_row = 25;  // moved below the screen: hidden
  EXPECT_FALSE(CaretOf(off.view).visible);
}

TEST(TerminalWriter, SendsCellsColoursAndCaret) {
  std::string sent;
  TerminalWriter writer(ColorDepth::kTrue, [&](std::string_view s) { sent += s; });
  TextStyle style = DefaultTextStyle();
  writer.SetStyle(style);
  writer.WriteCell(0, 0, 0xC9, 0x1E);  // ╔ yellow on blue
  writer.WriteCell(1, 0, 'A', 0x1E);   // the next cell: no new position or colours
  writer.WriteCell(5, 2, 0, 0xCF);     // character 0 as a blank; bright red background
  writer.SetCaret({.col = 3, .row = 4, .visible = true, .block = false});
  writer.Flush();
  EXPECT_EQ(sent,
            "\x1b[1;1H\x1b[0;38;2;255;255;85;48;2;0;0;170m\xE2\x95\x94"
            "A"
            "\x1b[3;6H\x1b[0;38;2;255;255;255;48;2;255;85;85m "
            "\x1b[5;4H\x1b[3 q\x1b[?25h");
  sent.clear();

  // With blinking on, bit 7 blinks instead; the caret hides while cells are drawn.
  style.blink = true;
  writer.SetStyle(style);
  writer.WriteCell(79, 24, 'z', 0x9F);
  writer.SetCaret({.col = 0, .row = 0, .visible = true, .block = true});
  writer.Flush();
  EXPECT_EQ(sent,
            "\x1b[?25l\x1b[25;80H\x1b[0;38;2;255;255;255;48;2;0;0;170;5mz"
            "\x1b[1;1H\x1b[1 q\x1b[?25h");
  sent.clear();
  writer.SetCaret({});
  writer.Flush();
  EXPECT_EQ(sent, "\x1b[?25l");
}

TEST(TerminalWriter, ColourDepths) {
  struct Case {
    ColorDepth depth;
    const char* sgr;
  };
  // Brown on light grey (06h on 7h).
  const Case cases[] = {
      {ColorDepth::kTrue, "\x1b[0;38;2;170;85;0;48;2;170;170;170m"},
      {ColorDepth::k256, "\x1b[0;38;5;130;48;5;248m"},
      {ColorDepth::k16, "\x1b[0;33;47m"},
      {ColorDepth::kLinux, "\x1b[0;33;47m"},
  };
  for (const Case& c : cases) {
    std::string sent;
    TerminalWriter writer(c.depth, [&](std::string_view s) { sent += s; });
    writer.SetStyle(DefaultTextStyle());
    writer.WriteCell(0, 0, 'x', 0x76);
    writer.Flush();
    EXPECT_EQ(sent, std::string("\x1b[1;1H") + c.sgr + "x") << static_cast<int>(c.depth);
  }
  EXPECT_EQ(DetectColorDepth("xterm-256color", nullptr), ColorDepth::k256);
  EXPECT_EQ(DetectColorDepth("xterm", "truecolor"), ColorDepth::kTrue);
  EXPECT_EQ(DetectColorDepth("linux", nullptr), ColorDepth::kLinux);
  EXPECT_EQ(DetectColorDepth("vt100", nullptr), ColorDepth::k16);
  EXPECT_EQ(DetectColorDepth("screen", nullptr), ColorDepth::k256);
}

TEST(TerminalWriter, TheLinuxConsoleShowsBrightBackgroundsByBlink) {
  std::string sent;
  TerminalWriter writer(ColorDepth::kLinux, [&](std::string_view s) { sent += s; });
  writer.SetStyle(DefaultTextStyle());
  writer.WriteCell(0, 0, 'x', 0xCE);  // yellow on bright red
  writer.SetCaret({.col = 3, .row = 4, .visible = true, .block = true});
  writer.Flush();
  // Bold for the bright foreground, blink for the bright background, no caret shape.
  EXPECT_EQ(sent, "\x1b[1;1H\x1b[0;33;1;41;5mx\x1b[5;4H\x1b[?25h");
}

TEST(TextScreen, ChangeMarksLimitTheComparisonToRowsWrittenSince) {
  Frame f;
  f.view.change_count = 5;
  TextScreen screen;
  Recorder out;
  TextStyle style = DefaultTextStyle();
  EXPECT_EQ(screen.Update(f.view, style, out), 2000);
  // Row 3 changed and is marked; row 7 changed behind the marks' back and is not looked at.
  f.Put(1, 3, 'a', 0x07);
  f.Put(1, 7, 'b', 0x07);
  f.view.change_count = 9;
  f.view.row_changes[3] = 9;
  EXPECT_EQ(screen.Update(f.view, style, out), 1);
  // Without marks every row is compared.
  f.view.change_count = 0;
  EXPECT_EQ(screen.Update(f.view, style, out), 1);
  EXPECT_EQ(out.cells.back(), (std::pair<int, int>{1, 7}));
}

TEST(TerminalWriter, MonochromeAttributes) {
  std::string sent;
  TerminalWriter writer(ColorDepth::k16, [&](std::string_view s) { sent += s; });
  TextStyle style = DefaultTextStyle();
  style.mono = true;
  writer.SetStyle(style);
  writer.WriteCell(0, 0, 'n', 0x07);
  writer.WriteCell(1, 0, 'b', 0x0F);
  writer.WriteCell(2, 0, 'r', 0x70);
  writer.WriteCell(3, 0, 'u', 0x01);
  writer.Flush();
  EXPECT_EQ(sent, "\x1b[1;1H\x1b[0;37;40mn\x1b[0;97;40mb\x1b[0;30;47mr\x1b[0;37;40;4mu");
}

}  // namespace
}  // namespace hosts
