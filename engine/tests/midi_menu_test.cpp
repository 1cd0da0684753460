// The MIDI settings dialog: its place under the menu bar, the steps of its values, the values
// typed in, and the FM Device rule of the device chooser's sixth further entry.
#include "engine/midi_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/engine_state.h"
#include "engine/messages.h"
#include "engine/tests/engine_session.h"
#include "sound/output_devices.h"
#include "toolkit/toolkit.h"

namespace engine {
namespace {

using testing::EngineSession;
using testing::kScriptExhausted;
using testing::Repeat;

// The "MIDI" title at column 33, 4 wide: left = 8 + 7 + 7 = 22; Left gives 21, Right 20.
const std::vector<std::string> kMidi = {"19", "8", "7", "7", "4", "21", "20"};

// Enter moves a value up by one and back to the low end of its range, and a stored value outside
// the range must step back into it. Item 1 alternates between 2 and 3, so 0 gives 3; item 5 starts
// at 1, so 16 gives 1; item 9 fits (from + 1) mod 3, so 255 gives 256 mod 3 = 1.
TEST(StepMidiValue, EachValueCyclesThroughItsRange) {
  struct Case {
    int item;
    uint8_t from, to;
  };
  const Case cases[] = {
      {1, 2, 3},  {1, 3, 2},   {1, 0, 3}, {2, 1, 0}, {2, 0, 1}, {3, 6, 0}, {3, 5, 6},   {4, 3, 0},
      {5, 16, 1}, {5, 10, 11}, {5, 0, 1}, {6, 1, 0}, {7, 2, 0}, {9, 2, 0}, {9, 255, 1}, {4, 255, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StepMidiValue(c.item, c.from, false), c.to) << c.item << " from " << int{c.from};
  }
  // With the last argument true, item 1 gives 5 whatever it held before.
  for (uint8_t v : {0, 2, 3, 5}) EXPECT_EQ(StepMidiValue(1, v, true), 5);
  for (int item : {8, 10, 11}) EXPECT_TRUE(MidiValueTypedIn(item));
  for (int item : {1, 2, 3, 4, 5, 6, 7, 9}) EXPECT_FALSE(MidiValueTypedIn(item));
}

TEST(MidiMenu, OpensUnderItsTitleWithTheValues) {
  EngineSession s;
  s.SetScreen(testing::MenuBarScreen());
  EXPECT_EQ(s.Run(kMidi, ""), kScriptExhausted);
  // Left 22 puts the frame at column 22 + 10 = 32. The eleven items fill rows 4 to 14, so the
  // bottom corner is on row 15.
  EXPECT_EQ(s.Chars(32, 3, 1), "\xC9");
  EXPECT_EQ(s.Chars(56, 15, 1), "\xBC");
  for (int x = 33; x <= 36; ++x) EXPECT_EQ(s.Attr(x, 2), 0x0F) << x;
  // The highlight covers just the title's 4 columns, 33 to 36.
  EXPECT_EQ(s.Attr(37, 2), 0x70);
  EXPECT_EQ(s.Chars(34, 4, 21), "FM Device           2");
  // Item i stands on row 3 + i: row 11 is item 8 and shows the eighth number of the MIDI line.
  EXPECT_EQ(s.Chars(34, 11, 21), "Music Volume       50");
  EXPECT_EQ(s.Chars(34, 14, 21), "Default Patch       0");
  EXPECT_EQ(s.Attr(34, 4), 0x2E);
}

TEST(MidiMenu, LeavesToItsNeighboursAndWritesTheConfiguration) {
  struct Case {
    std::vector<std::string> args;
    const char* keys;
    int exit_code;
  };
  // The last two arguments are the exit codes for Left and Right, taken as bytes: 277 - 256 = 21
  // and 532 - 512 = 20.
  const Case cases[] = {
      {kMidi, "Left", 21},
      {kMidi, "Right", 20},
      {kMidi, "Esc", 0},
      {{"19", "8", "7", "7", "4", "277", "532"}, "Left", 21},  // mod 256
      {{"19", "8", "7", "7", "4", "277", "532"}, "Right", 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EngineSession s;
    s.SetScreen(testing::MenuBarScreen());
    s.WriteConfig({"MIDI=2 1 0 0 16 0 0 50 2 11 0 "});
    // Four Downs go from item 1 to item 5, and Enter steps it once before the dialog is left, so
    // each way out must also save the change.
    EXPECT_EQ(s.Run(c.args, std::string("Down Down Down Down Enter ") + c.keys), c.exit_code);
    EXPECT_EQ(s.Config("MIDI"), "2 1 0 0 1 0 0 50 2 11 0 ");  // Drum Channel 16 -> 1
    for (int x = 33; x <= 36; ++x) EXPECT_EQ(s.Attr(x, 2), 0x70) << x;
  }
}

TEST(MidiMenu, TheLeftPositionIsTheSumOfThreeArgumentsMod256) {
  struct Case {
    std::vector<std::string> args;
    int window_column;  // left + 10
  };
  // The first case gives 200 + 50 + 10 = 260, which is 4 mod 256, so the frame is at column 14.
  const Case cases[] = {
      {{"19", "200", "50", "10", "2", "0", "0"}, 14},
      // Widths whose sum overflows 32 bits: their low bytes give 255 + 255 + 10 = 520, left 8.
      {{"19", "2147483647", "2147483647", "10", "2", "0", "0"}, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    EngineSession s;
    EXPECT_EQ(s.Run(c.args, ""), kScriptExhausted);
    EXPECT_EQ(s.Chars(c.window_column, 3, 1), "\xC9");
  }
}

TEST(MidiMenu, ValuesAreTypedInAsNumbers) {
  struct Case {
    int item;
    const char* keys;
    const char* midi;
  };
  // Typed numbers are kept as bytes: 300 is stored as 300 - 256 = 44 and -1 as 255. A leading $
  // means hexadecimal, so $1F is 31, and leading blanks are skipped.
  const Case cases[] = {
      {8, "Ctrl-Y \"300\" Enter", "2 1 0 0 10 0 0 44 2 11 0 "},
      {8, "Enter", "2 1 0 0 10 0 0 50 2 11 0 "},
      {8, "End \"7\" Enter", "2 1 0 0 10 0 0 251 2 11 0 "},  // 507
      {10, "Ctrl-Y \"$1F\" Enter", "2 1 0 0 10 0 0 50 2 31 0 "},
      {11, "Ctrl-Y \"ab\" Enter", "2 1 0 0 10 0 0 50 2 11 0 "},
      {11, "Ctrl-Y \" 12\" Enter", "2 1 0 0 10 0 0 50 2 11 12 "},
      {11, "Ctrl-Y \"-1\" Enter", "2 1 0 0 10 0 0 50 2 11 255 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EngineSession s;
    // The bar starts on item 1, so item - 1 Downs reach the item. The first Enter opens its input
    // window, the case's keys end the input, and the last Esc leaves the menu with 0.
    EXPECT_EQ(s.Run(kMidi, Repeat("Down", c.item - 1) + "Enter " + c.keys + " Esc"), 0)
        << s.run().errors();
    EXPECT_EQ(s.Config("MIDI"), c.midi);
  }
}

TEST(MidiMenu, TheInputWindowStandsBesideTheItem) {
  EngineSession s;
  EXPECT_EQ(s.Run(kMidi, Repeat("Down", 9) + "Enter"), kScriptExhausted);
  // Item 10: a kind-7 window at (left + 24, item + 4) for 10 x 1.
  EXPECT_EQ(s.Chars(46, 14, 1), "\xDA");
  // The frame adds a border and a blank on each side of the 10 columns: 46 + 13 = 59, with the
  // text from column 48.
  EXPECT_EQ(s.Chars(59, 16, 1), "\xD9");
  EXPECT_EQ(s.Chars(48, 15, 2), "11");
  EXPECT_EQ(s.Attr(48, 15), 0x30);
}

// FM Device is 5 every time when the chosen device is the chooser's sixth further entry,
// which only the device chooser of the same run can select: the dialog runs on its own here.
TEST(MidiMenu, FmDeviceOfTheSixthFurtherDeviceIsAlwaysFive) {
  for (const bool sixth : {false, true}) {
    SCOPED_TRACE(sixth ? "sixth further device" : "a listed device");
    EngineSession s;
    // Enter is pressed twice on item 1: for a listed device the value goes 2, 3 and back to 2,
    // while for the sixth further device it stays at 5.
    EXPECT_TRUE(s.run().SetKeys("Enter Enter Esc wait:100"));
    std::vector<uint8_t> seen;
    s.run().Run(
        [&] {
          // The task sets up by itself what the dialog uses. The devices must be registered before
          // they are counted, as device_index is worked out from that count.
          EngineState& engine = Engine();
          engine.program_dir = "C:\\";
          sound::RegisterDevices();
          toolkit::InitToolkit();
          OpenMessageFile();
          const int count = sound::DeviceCount(sound::DeviceList());
          engine.settings.device_index = static_cast<uint16_t>(sixth ? count + 6 : count + 5);
          MidiMenu();
          seen.push_back(engine.settings.midi[0]);
          return 0;
        },
        {"C:\\SNX300.OVL", "19", "8", "7", "7", "4", "21", "20"});
    EXPECT_EQ(s.run().exit_code(), 0) << s.run().errors();
    EXPECT_EQ(seen, std::vector<uint8_t>{static_cast<uint8_t>(sixth ? 5 : 2)});
    // The task does not save anything itself, so this file is the dialog's own work.
    EXPECT_EQ(s.Config("MIDI"), sixth ? "5 1 0 0 10 0 0 50 2 11 0 " : "2 1 0 0 10 0 0 50 2 11 0 ");
  }
}

}  // namespace
}  // namespace engine
