// The panning control panel driven by keys and clicks: the values it leaves and how it draws
// them.
#include "sound/panning_panel.h"

#include <gtest/gtest.h>

#include <string>

#include "harness/harness.h"
#include "toolkit/toolkit.h"

namespace sound {
namespace {

// Odd channels sit fully left (-63) and even ones fully right (63). Channel n is at index n - 1.
constexpr PanningValues kDefaults = {-63, 63, -63, 63, -63, 63, -63, 63,
                                     -63, 63, -63, 63, -63, 63, -63, 63};

// Each key is followed by a space, so more keys can be appended directly.
std::string Repeat(const std::string& key, int times) {
  std::string keys;
  for (int i = 0; i < times; ++i) keys += key + " ";
  return keys;
}

// Runs the panel on start with the keys; a trailing wait lets the last key's drawing happen
// when the script ends before Esc. The run's screen stays for the test to read.
struct PanelRun {
  // The whole run happens in the constructor; a test then only reads the members. ended stays
  // false when the keys run out before the panel returns.
  explicit PanelRun(PanningValues start, const std::string& keys, std::string_view profile = {})
      : run(profile), values(start) {
    EXPECT_TRUE(run.SetKeys(keys + " wait:100")) << run.setup_error();
    run.Run([&] {
      toolkit::InitToolkit();
      // The panel edits values in place, so they hold its result.
      RunPanningPanel(values);
      ended = true;
      return 0;
    });
  }
  harness::TestRun run;
  PanningValues values;
  bool ended = false;
};

PanningValues All(int8_t v) {
  PanningValues values;
  values.fill(v);
  return values;
}
PanningValues WithFirst(PanningValues values, int8_t first) {
  values[0] = first;
  return values;
}

TEST(PanningPanel, KeysChangeTheSelectedChannel) {
  struct Case {
    const char* name;
    PanningValues start;
    std::string keys;
    PanningValues expected;
  };
  // An arrow key moves the value by 3 and stops at the ends: from 0, 20 steps right give 60, 21
  // give 63, and the 22nd changes nothing. Letters work in either case.
  const Case cases[] = {
      {"Right x 20 from 0", All(0), Repeat("Right", 20), WithFirst(All(0), 60)},
      {"Right x 21 from 0", All(0), Repeat("Right", 21), WithFirst(All(0), 63)},
      {"Right x 22 from 0", All(0), Repeat("Right", 22), WithFirst(All(0), 63)},
      {"Left from -63", kDefaults, "Left", kDefaults},
      {"Left from -60", WithFirst(kDefaults, -60), "Left", kDefaults},
      {"Left from 0", All(0), "Left Left", WithFirst(All(0), -6)},
      {"R, L, M", kDefaults, "\"R\" Down \"l\" Down \"m\"",
       [] {
         PanningValues v = kDefaults;
         v[0] = 63, v[1] = -63, v[2] = 0;
         return v;
       }()},
      {"Up wraps to 16", All(0), "Up \"R\"",
       [] {
         PanningValues v = All(0);
         v[15] = 63;
         return v;
       }()},
      {"Down wraps to 1", All(0), Repeat("Down", 16) + "\"L\"", WithFirst(All(0), -63)},
      {"C centres all", kDefaults, "\"c\"", All(0)},
      {"D gives the defaults", All(5), "\"D\"", kDefaults},
      {"S swaps the sides", kDefaults, "\"S\"",
       [] {
         PanningValues v = kDefaults;
         for (int8_t& x : v) x = static_cast<int8_t>(-x);
         return v;
       }()},
      {"S twice restores", WithFirst(kDefaults, 17), "\"Ss\"", WithFirst(kDefaults, 17)},
      {"other keys", kDefaults, "\"x\" F1 Home", kDefaults},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pointer is moved off the channel rows first: it would select the channel under it.
    PanelRun panel(c.start, "move:1,1 " + c.keys + " Esc");
    EXPECT_TRUE(panel.ended) << panel.run.errors();
    // Comparing all 16 values also catches a key that changes a channel other than the selected
    // one.
    EXPECT_EQ(panel.values, c.expected);
  }
}

TEST(PanningPanel, ClicksSetValuesAndThePointerSelects) {
  struct Case {
    const char* keys;
    int channel;  // 1-16, or 0 for all
    int8_t value;
  };
  // Channel n is on row n + 5. Both bars take a click over the full range, 4 to a column, from the
  // middles at columns 24 and 56: column 30 gives (30 - 24) x 4 = 24, column 41 gives (41 - 56) x
  // 4 = -60. Column 40 gives 0, and the outer columns give the full -63 or 63. Row 23 sets all
  // channels at once.
  const Case cases[] = {
      {"click:24,6", 1, 0},    {"click:56,6", 1, 0},
      {"click:9,6", 1, -60},   {"click:41,6", 1, -60},
      {"click:39,6", 1, 60},   {"click:71,6", 1, 60},
      {"click:40,7", 2, 0},    {"click:6,8", 3, -63},
      {"click:73,7", 2, 63},   {"click:76,9", 4, 63},
      {"click:10,23", 0, -63}, {"click:40,23", 0, 0},
      {"click:70,23", 0, 63},  {"move:30,10 \"R\"", 5, 63},
      {"click:30,21", 16, 24}, {"click:8,6 click:72,6", 1, -63},  // between the areas: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    PanelRun panel(kDefaults, std::string(c.keys) + " wait:50 Esc");
    EXPECT_TRUE(panel.ended) << panel.run.errors();
    // Starting from the defaults checks that the other channels keep their values.
    PanningValues expected = kDefaults;
    if (c.channel == 0) {
      expected.fill(c.value);
    } else {
      expected[c.channel - 1] = c.value;
    }
    EXPECT_EQ(panel.values, expected);
  }
}

TEST(PanningPanel, EscTheRightButtonAndTheOkButtonEndIt) {
  // Columns 27 and 34 are the two ends of the button's clickable span on row 22.
  for (const char* keys : {"Esc", "rclick:40,12", "click:27,22", "click:34,22"}) {
    SCOPED_TRACE(keys);
    PanelRun panel(kDefaults, keys);
    EXPECT_TRUE(panel.ended) << panel.run.errors();
    EXPECT_EQ(panel.values, kDefaults);
    EXPECT_EQ(panel.run.Chars(3).substr(0, 1), " ");  // the window is closed
  }
  // One column beyond either end does nothing, and without Esc the script runs out with the panel
  // still open.
  PanelRun not_ok(kDefaults, "click:26,22 wait:50 click:35,22");
  EXPECT_FALSE(not_ok.ended);
}

TEST(PanningPanel, DrawsEachChannelAsTwoBarsAroundTheMiddle) {
  PanningValues start = kDefaults;
  start[1] = 0;
  start[2] = 7;
  // No Esc in the script, so the panel is still on the screen when it is read.
  PanelRun panel(start, "move:1,1");
  EXPECT_FALSE(panel.ended);
  harness::TestRun& r = panel.run;
  const std::string block(1, '\xDC');
  // The left bar grows leftwards from the middle cell and the right bar rightwards, each in 31
  // cells, 63 with the middle. The value divided by 4, dropping the fraction, is taken from 16 on
  // the left and added to 16 on the right: 7 gives 1, so 15 and 17; -63 gives -15, so 31 and 1.
  // Each side thus keeps at least one cell.
  const auto bars = [](int left, int right) {
    return std::string(static_cast<size_t>(31 - left), ' ') +
           std::string(static_cast<size_t>(left), '\xDC') + "\xDB" +
           std::string(static_cast<size_t>(right), '\xDC') +
           std::string(static_cast<size_t>(31 - right), ' ');
  };
  EXPECT_EQ(r.Chars(4).substr(20, 41), "Advanced Mode Panning Control Panel v1.21");
  EXPECT_EQ(r.Chars(6).substr(5, 2), "01");
  EXPECT_EQ(r.Chars(6).substr(8, 63), bars(31, 1));  // -63: -15 quarters
  EXPECT_EQ(r.Chars(6).substr(72, 4), "-63 ");
  EXPECT_EQ(r.Chars(7).substr(8, 63), bars(16, 16));  // 0
  EXPECT_EQ(r.Chars(7).substr(72, 3), " 0 ");
  EXPECT_EQ(r.Chars(8).substr(8, 63), bars(15, 17));  // 7: one quarter
  EXPECT_EQ(r.Chars(9).substr(8, 63), bars(1, 31));   // 63
  const platform::ScreenFile screen = r.Screen();
  // Attr takes column then row, with columns counted from 1, while the offsets into Chars count
  // from 0: the middle cell at offset 8 + 31 = 39 is column 40 here.
  EXPECT_EQ(screen.Attr(9, 6), 0x76);  // the selected channel
  EXPECT_EQ(screen.Attr(9, 7), 0x7E);
  EXPECT_EQ(screen.Attr(40, 7), 0x7F);
  EXPECT_EQ(screen.Attr(6, 7), 0x7A);
  EXPECT_EQ(screen.Attr(73, 7), 0x74);
  EXPECT_EQ(r.Chars(23).substr(8, 4), "left");
  EXPECT_EQ(r.Chars(22).substr(24, 8), "  [OK]  ");
  EXPECT_EQ(screen.Attr(25, 22), 0x3F);
}

TEST(PanningPanel, WorksWithoutAMouse) {
  // With no pointer to select a row, the script needs no move first; keys alone must work the
  // panel and end it.
  PanelRun panel(kDefaults, "Down \"R\" Esc", "mouse=no");
  EXPECT_TRUE(panel.ended) << panel.run.errors();
  EXPECT_EQ(panel.values[1], 63);
}

}  // namespace
}  // namespace sound
