// The console library on a fresh machine: the text window with its wrapping and
// scrolling, the cursor kept in the BIOS, the attribute, modes, the key reader, and the
// tone and delay calls as port traffic and emulated time.
#include "rtl/console.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/machine/machine.h"
#include "rtl/tests/machine_run_fixture.h"

namespace rtl {
namespace {

using platform::Machine;

// Runs console calls inside an emulated machine and compares what they leave in video memory, the
// BIOS cursor, the port log and the emulated clock with the expected values. The helpers read
// cells by absolute screen position, whereas GotoXY, WhereX and WhereY count from the corner of
// the window, so a test with a window has to convert between the two. State the library holds is
// checked inside the Run body, while screen cells and ports can also be read after it has ended.
class ConsoleTest : public MachineRunTest {
 protected:
  // Screen cell (1-based column and row) of page 0.
  uint8_t Char(int x, int y) { return machine_->memory().Read8(Cell(x, y)); }
  // A cell is two bytes, the character at the even address and its attribute right after it.
  uint8_t Attr(int x, int y) { return machine_->memory().Read8(Cell(x, y) + 1); }
  std::string Row(int x, int y, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += static_cast<char>(Char(x + i, y));
    return s;
  }
  uint32_t Cell(int x, int y) {
    // Rows are 80 cells of two bytes, so this fits 80-column colour text only. Cell (11, 6) gives
    // (5 * 80 + 10) * 2 = 820, address 0xB8334.
    return 0xB8000 + static_cast<uint32_t>(((y - 1) * 80 + x - 1) * 2);
  }
};

TEST_F(ConsoleTest, StartsFromTheBiosScreen) {
  struct Row {
    const char* settings;
    // The row is in the high byte and the column in the low one, both counted from 0: 0x184F is
    // row 24, column 79, and 0x314F is row 49, column 79.
    uint16_t wind_max;
    uint16_t last_mode;
  } rows[] = {{"", 0x184F, kCO80},
              {"rows=28", 0x1B4F, kCO80 + kFont8x8},
              {"rows=50", 0x314F, kCO80 + kFont8x8},
              {"video=mda", 0x184F, kMono}};
  for (const Row& r : rows) {
    Start(r.settings);
    // Both the colour and the monochrome buffer get a value, since the profile decides which one
    // is on screen. This must happen between Start and Run, because the library is expected to
    // take over the attribute it finds.
    machine_->memory().Write8(0xB8001, 0x1E);  // the attribute under the cursor at (1,1)
    machine_->memory().Write8(0xB0001, 0x0F);
    Run([&] {
      EXPECT_EQ(Console().wind_min, 0) << r.settings;
      EXPECT_EQ(Console().wind_max, r.wind_max) << r.settings;
      EXPECT_EQ(LastMode(), r.last_mode) << r.settings;
      EXPECT_EQ(TextAttr(), r.last_mode == kMono ? 0x0F : 0x1E) << r.settings;
    });
  }
}

TEST_F(ConsoleTest, OutputWrapsAndScrollsInsideTheWindow) {
  Run([&] {
    ClrScr();
    // A dot in column 1 of each row, outside the window set next, shows whether clearing or
    // scrolling reaches too far.
    for (int y = 1; y <= 25; ++y) machine_->memory().Fill(Cell(1, y), '.', 1);
    Window(11, 6, 20, 8);  // 10 x 3
    SetTextAttr(0x1F);
    ClrScr();
    // 33 characters go into 30 cells: the rows of A, B and C fill the window, the wrap after them
    // scrolls the A row out, and DDD leaves the cursor at column 4 of row 3.
    Write(std::string(10, 'A') + std::string(10, 'B') + std::string(10, 'C') + "DDD");
    EXPECT_EQ(WhereX(), 4);
    EXPECT_EQ(WhereY(), 3);
  });
  EXPECT_EQ(Row(11, 6, 10), std::string(10, 'B')) << "the window scrolled up one row";
  EXPECT_EQ(Row(11, 7, 10), std::string(10, 'C'));
  EXPECT_EQ(Row(11, 8, 10), "DDD       ");
  EXPECT_EQ(Attr(20, 8), 0x1F) << "the opened row takes the text attribute";
  EXPECT_EQ(Char(10, 6), ' ');  // cells beside the window stay as they were
  EXPECT_EQ(Char(21, 7), ' ');
  EXPECT_EQ(Attr(21, 7), 0x07);
  EXPECT_EQ(Char(11, 9), ' ');
  EXPECT_EQ(Char(1, 6), '.');
  // The cursor is the BIOS's: absolute column 14, row 8.
  platform::Regs r;
  // Function 03h returns the cursor in DX, row in the high byte, both from 0. Window position (4,
  // 3) is screen column 11 + 3 = 14 and row 6 + 2 = 8, hence 13 and 7.
  r.ax = 0x0300;
  machine_->Int(0x10, r);
  EXPECT_EQ(r.dx, platform::Word(7, 13));
}

TEST_F(ConsoleTest, ControlCharactersAndClearing) {
  Run([&] {
    Window(5, 3, 14, 6);
    ClrScr();
    // X overwrites the a and leaves the cursor in column 2, which LF keeps. Y lands there, two
    // backspaces go from column 3 to 1 without erasing, and Z makes the row "ZY" with the cursor
    // in column 2.
    Write("abc\rX\nY\b\bZ");  // CR to the left edge, LF one row down, BS stops at the edge
    EXPECT_EQ(WhereX(), 2);
    EXPECT_EQ(WhereY(), 2);
    GotoXY(1, 1);
    Write("123456");
    GotoXY(3, 1);
    ClrEol();
    GotoXY(11, 1);  // outside the window: ignored
    EXPECT_EQ(WhereX(), 3);
    GotoXY(1, 2);
    // Window row 2 is screen row 4, so the "ZY" written there moves down to screen row 5.
    InsLine();
  });
  EXPECT_EQ(Row(5, 3, 10), "12        ");
  EXPECT_EQ(Row(5, 4, 10), "          ") << "InsLine opened a row at row 2";
  EXPECT_EQ(Row(5, 5, 10), "ZY        ");
  EXPECT_EQ(Row(1, 4, 4), "    ");
}

TEST_F(ConsoleTest, WindowRejectsCornersOffTheScreen) {
  Run([&] {
    // A window smaller than the screen, so that a refused call that fell back to the full screen
    // would show as well.
    Window(2, 2, 79, 24);
    uint16_t min = Console().wind_min, max = Console().wind_max;
    struct Corners {
      int x1, y1, x2, y2;
    } bad[] = {{0, 1, 10, 10}, {1, 1, 81, 10}, {1, 1, 10, 26}, {10, 1, 9, 10}, {1, 10, 10, 9}};
    for (const Corners& c : bad) {
      Window(c.x1, c.y1, c.x2, c.y2);
      EXPECT_EQ(Console().wind_min, min);
      EXPECT_EQ(Console().wind_max, max);
    }
    EXPECT_EQ(WindowWidth(), 78);
    EXPECT_EQ(WindowHeight(), 23);
  });
}

TEST_F(ConsoleTest, ColoursComposeTheAttribute) {
  Run([&] {
    SetTextAttr(0x07);
    TextColor(14);
    TextBackground(1);
    EXPECT_EQ(TextAttr(), 0x1E);
    // Adding 128 sets the blink bit: 0x80 + background 1 in bits 4-6 + foreground 4 = 0x94.
    TextColor(4 + 128);
    EXPECT_EQ(TextAttr(), 0x94);
    // 15 is cut to 7, giving 0x70, and the blink bit and foreground 4 stay: 0xF4.
    TextBackground(15);  // only 0-7
    EXPECT_EQ(TextAttr(), 0xF4);
    LowVideo();
    EXPECT_EQ(TextAttr(), 0xF4 & 0xF7);
    NormVideo();
    EXPECT_EQ(TextAttr(), 0x07);
  });
}

TEST_F(ConsoleTest, TextModeSetsRowsAndResetsTheWindow) {
  Run([&] {
    Window(5, 5, 10, 10);
    TextMode(kCO80 + kFont8x8);
    EXPECT_EQ(LastMode(), kCO80 + kFont8x8);
    EXPECT_EQ(ScreenRows(), 50);
    EXPECT_EQ(Console().wind_min, 0);
    EXPECT_EQ(Console().wind_max, 0x314F);
    GotoXY(1, 50);
    WriteLn("bottom");  // scrolls the 50-row screen
    EXPECT_EQ(WhereY(), 50);
    TextMode(kCO80);
    EXPECT_EQ(ScreenRows(), 25);
    EXPECT_EQ(Console().wind_max, 0x184F);
  });
}

TEST_F(ConsoleTest, ReadKeyGivesZeroThenTheScanCodeOfExtendedKeys) {
  Run([&] {
    // The high byte is the scan code and the low byte the character. Where the character is 0 a
    // key takes two reads, so these three keys take five.
    for (uint16_t w : {0x3B00, 0x1E61, 0x0300}) machine_->PushKey(w);
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), 0);
    EXPECT_TRUE(KeyPressed()) << "the scan code is still to come";
    EXPECT_EQ(ReadKey(), 0x3B);
    EXPECT_EQ(ReadKey(), 'a');
    EXPECT_EQ(ReadKey(), 0);  // Ctrl-2
    EXPECT_EQ(ReadKey(), 3);
    EXPECT_FALSE(KeyPressed());
  });
}

TEST_F(ConsoleTest, SoundProgramsCounterTwoAndTheSpeakerGate) {
  Start();
  Run([&] {
    machine_->ports().Record(true);
    Sound(1000);
    int64_t before = machine_->now_ns();
    Delay(50);
    EXPECT_EQ(machine_->now_ns() - before, 50 * platform::kNsPerMs);
    NoSound();
    machine_->ports().Record(false);
  });
  std::vector<std::pair<uint16_t, uint16_t>> writes;
  uint8_t gate = 0;
  for (const platform::PortAccess& a : machine_->ports().traffic()) {
    if (a.write) writes.emplace_back(a.port, a.value);
    // The last write to port 0x61 wins, so gate ends up with what NoSound left there.
    if (a.write && a.port == 0x61) gate = static_cast<uint8_t>(a.value);
  }
  ASSERT_GE(writes.size(), 5u);
  // The timer's input clock divided by the pitch: 1193, or 0x04A9, sent as 0xA9 and then 0x04.
  uint16_t divisor = 1193182 / 1000;
  EXPECT_EQ(writes[0], (std::pair<uint16_t, uint16_t>{0x43, 0xB6}));
  EXPECT_EQ(writes[1], (std::pair<uint16_t, uint16_t>{0x42, divisor & 0xFF}));
  EXPECT_EQ(writes[2], (std::pair<uint16_t, uint16_t>{0x42, divisor >> 8}));
  EXPECT_EQ(writes[3].first, 0x61);
  EXPECT_EQ(writes[3].second & 3, 3);
  EXPECT_EQ(gate & 3, 0) << "NoSound cleared both bits";
}

TEST_F(ConsoleTest, SnowCheckWaitsForRetraceAndStillWrites) {
  Run([&] {
    SetCheckSnow(true);
    int64_t before = machine_->now_ns();
    GotoXY(1, 1);
    Write("snow");
    // One bus cycle for each of the four characters is the bound; the waiting for retrace has to
    // take the time beyond it.
    EXPECT_GT(machine_->now_ns() - before, 4 * Machine::kBusCycleNs);
    SetCheckSnow(false);
  });
  EXPECT_EQ(Row(1, 1, 4), "snow");
}

}  // namespace
}  // namespace rtl
