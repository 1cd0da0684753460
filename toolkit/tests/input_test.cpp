// Keyboard and mouse input: key codes from real keystrokes (input-script keys and the bytes
// a terminal sends), the BIOS buffer calls, the mouse wrapper with and without a driver,
// the error beep as sound, and the button-area loop.
#include "toolkit/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/terminal_keys.h"
#include "platform/bios/mouse_driver.h"
#include "toolkit/tests/toolkit_test_fixture.h"

namespace toolkit {
namespace {

using InputTest = ToolkitTest;

struct KeyRow {
  const char* token;     // input-script key
  const char* terminal;  // what an xterm sends for it
  uint16_t code;
};
const KeyRow kKeys[] = {
    {"Ctrl-Y", "\x19", 25},
    {"Tab", "\t", 9},
    {"Shift-Tab", "\x1b[Z", 315},
    {"F10", "\x1b[21~", 368},
    {"Alt-C",
     "\x1b"
     "c",
     346},
    {"Ctrl-Home", "\x1b[1;5H", 419},
    {"Ctrl-End", "\x1b[1;5F", 417},
    {"F1", "\x1bOP", 359},
    {"Home", "\x1b[H", 523},
    {"Up", "\x1b[A", 505},
    {"PgUp", "\x1b[5~", 518},
    {"Left", "\x1b[D", 519},
    {"Right", "\x1b[C", 504},
    {"End", "\x1b[F", 526},
    {"Down", "\x1b[B", 524},
    {"PgDn", "\x1b[6~", 503},
    {"Ins", "\x1b[2~", 522},
    {"Del", "\x1b[3~", 507},
    {"Enter", "\r", 13},
    {"Esc", "\x1b", 27},
    {"Backspace", "\x7f", 8},
    {"\"a\"", "a", 'a'},
    {"\"Z\"", "Z", 'Z'},
    {"Ctrl-Left", "\x1b[1;5D", 115 + 300},
};

TEST_F(InputTest, KeyCodesOfScriptedKeys) {
  std::string script;
  for (const KeyRow& k : kKeys) script += std::string(k.token) + " ";
  Start("", script);
  Run([&] {
    for (const KeyRow& k : kKeys) EXPECT_EQ(GetKey(), k.code) << k.token;
  });
}

TEST_F(InputTest, KeyCodesOfTerminalKeys) {
  std::vector<platform::ScriptStep> steps;
  for (const KeyRow& k : kKeys) {
    hosts::TerminalDecoder decoder;
    decoder.Feed(k.terminal, 0);
    decoder.Finish();
    platform::InputEvent event;
    ASSERT_TRUE(decoder.Next(0, event)) << k.token;
    steps.push_back({0, true, event});
  }
  Start();
  input_ = std::make_unique<platform::ScriptInput>(std::move(steps));
  machine_->SetInput(input_.get());
  Run([&] {
    for (const KeyRow& k : kKeys) EXPECT_EQ(GetKey(), k.code) << k.token;
  });
}

TEST_F(InputTest, BiosBufferCalls) {
  Start("", "key:3B:00 \"x\" wait:100 \"n\" F1 Shift-F6 \"q\" \"y\"");
  Run([&] {
    EXPECT_EQ(ReadBiosKey(), 0x3B00);
    EXPECT_TRUE(KeyWaiting());  // brings in the "x"
    EXPECT_TRUE(machine_->interrupts_enabled());
    FlushKeyboard();
    EXPECT_TRUE(machine_->KeyBufferEmpty());
    EXPECT_EQ(WaitForKeyIn("YN"), 'N');  // lower case counts
    EXPECT_EQ(WaitForKeyIn("YN"), 'Y');  // F1, Shift-F6 (scan code 59h, a "Y") and q pass by
  });
}

TEST_F(InputTest, MouseReleasesAreConsumed) {
  Start("", "click:10,5");
  Run([&] {
    InitMouse();
    KeyWaiting();  // a polling pass lets the click in
    EXPECT_TRUE(MouseReleased(kMouseLeftButton));
    EXPECT_FALSE(MouseReleased(kMouseLeftButton));
    EXPECT_FALSE(MouseReleased(kMouseRightButton));
    EXPECT_EQ(MouseX(), CellToPixel(10) + 4);
    EXPECT_EQ(PixelToCell(MouseY()), 5);
  });
}

TEST_F(InputTest, MouseCallsAnswerZeroWithoutDriverOrSwitch) {
  struct Row {
    const char* profile;
    bool init;         // InitMouse: the switch on
    bool null_vector;  // int 33h vector set to 0000:0000
    bool present;
  } rows[] = {{"mouse=yes", true, false, true},
              {"mouse=yes", false, false, false},
              {"mouse=no", true, false, false},
              {"mouse=yes", true, true, false}};
  for (const Row& r : rows) {
    Start(r.profile, "wait:1");
    Run([&] {
      if (r.init) InitMouse();
      if (r.null_vector) machine_->SetVector(0x33, {});
      EXPECT_EQ(MouseEnabled(), r.init);
      EXPECT_EQ(MousePresent(), r.present) << r.profile << r.init << r.null_vector;
      ResetMouse();
      SetMousePos(100, 50);
      EXPECT_EQ(MouseX(), r.present ? 96 : 0);  // snapped to its cell in text mode
      EXPECT_EQ(MouseY(), r.present ? 48 : 0);
      MouseRegs().bx = 7;
      EXPECT_FALSE(MouseReleased(kMouseRightButton));
      uint16_t version = 0;
      uint8_t type = 0, irq = 0;
      MouseVersion(version, type, irq);
      EXPECT_EQ(version, r.present ? 0x0820 : 0);
      EXPECT_EQ(type, r.present ? 2 : 0);
      EXPECT_EQ(irq, r.present ? 4 : 0);
    });
  }
}

TEST_F(InputTest, ShowAndHideDoNotStackInTheDriver) {
  Run([&] {
    InitMouse();
    ResetMouse();
    auto& driver = machine_->Get<platform::MouseDriver>();
    ShowMouse();
    ShowMouse();
    EXPECT_TRUE(driver.pointer_visible());
    HideMouse();
    HideMouse();
    EXPECT_FALSE(driver.pointer_visible());
    ShowMouse();  // one show undoes one hide however often it was asked for
    EXPECT_TRUE(driver.pointer_visible());
  });
}

TEST_F(InputTest, ErrorBeepSoundsTwoTones) {
  Run([&] { ErrorBeep(); });
  auto tones = Tones();
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_NEAR(tones[0].hz, 1000, 10);
  EXPECT_NEAR(tones[1].hz, 2000, 20);
  EXPECT_NEAR(tones[0].end_s - tones[0].start_s, 0.050, 0.003);
  EXPECT_NEAR(tones[1].end_s - tones[1].start_s, 0.050, 0.003);
  EXPECT_GT(tones[1].start_s, tones[0].end_s - 0.001);
}

TEST_F(InputTest, ButtonAreasAnswerTheirKeyOrTheirRectangle) {
  struct Row {
    const char* profile;
    const char* script;
    uint8_t area;
    int beeps;
  } rows[] = {
      {"", "Enter", 1, 0},
      {"", "\"q\"", 2, 0},
      {"", "click:15,5", 1, 0},
      {"", "click:34,8", 2, 0},       // the second area's last cell, inclusive
      {"", "move:12,5 \"x\"", 1, 0},  // any key with the pointer over the area
      {"", "click:40,20 wait:200 Enter", 1, 1},
      {"", "\"x\" wait:200 \"z\" wait:200 \"q\"", 2, 2},
      {"mouse=no", "click:15,5 Enter", 1, 0},  // no driver: the click never arrives
  };
  for (const Row& r : rows) {
    Start(r.profile, r.script);
    uint8_t area = 0;
    Run([&] {
      InitMouse();
      ButtonAreas areas;
      SetButtonArea(areas, 1, CellToPixel(10), CellToPixel(5), CellToPixel(20) + 7,
                    CellToPixel(5) + 7, kKeyEnter);
      SetButtonArea(areas, 2, CellToPixel(30), CellToPixel(7), CellToPixel(34) + 7,
                    CellToPixel(8) + 7, 'q');
      SetButtonArea(areas, 0, 0, 0, 639, 199, 'x');    // ignored: areas count from 1
      SetButtonArea(areas, 201, 0, 0, 639, 199, 'x');  // and end at 200
      area = RunButtonAreas(areas, 2);
      if (MousePresent()) {
        EXPECT_FALSE(machine_->Get<platform::MouseDriver>().pointer_visible()) << r.script;
      }
    });
    EXPECT_EQ(area, r.area) << r.script;
    auto tones = Tones();
    ASSERT_EQ(tones.size(), static_cast<size_t>(2 * r.beeps)) << r.script;
    for (size_t i = 0; i < tones.size(); ++i) {
      EXPECT_NEAR(tones[i].hz, i % 2 ? 2000 : 1000, 20) << r.script;
    }
  }
}

}  // namespace
}  // namespace toolkit
