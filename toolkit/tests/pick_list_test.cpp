// Menu items and the pick list: item texts with markers, tildes and right-aligned parts;
// the list with keys and with the mouse in the engine's seven-item menu window; what it
// draws; and a list with nothing selectable, which must not hang.
#include "toolkit/pick_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/console.h"
#include "toolkit/input.h"
#include "toolkit/screen.h"
#include "toolkit/tests/toolkit_test_fixture.h"
#include "toolkit/windows.h"

namespace toolkit {
namespace {

struct Item {
  std::string text;
  bool disabled = false;
};

// The engine's menu: a kind-2 window at (43, 9) for 13 x 7 content, frame 43-59 x 9-17, the
// interior 44-58 x 10-16, so item i stands at screen row 9 + i from column 45.
const std::vector<Item> kMenu = {{"~New"},  {"~Open"}, {""},     {"~Print", true},
                                 {"~save"}, {"E~xit"}, {"~Quit"}};

class PickListTest : public ToolkitTest {
 protected:
  struct Outcome {
    uint8_t result = 0;
    uint8_t current = 0;
  };

  Outcome RunList(const std::vector<Item>& items, uint8_t start, const std::string& script,
                  const std::string& profile = "mouse=no", int kind = 2) {
    Start(profile, script);
    Outcome out;
    Run([&] {
      InitMouse();
      CellTable t;
      NewCellTable(t, static_cast<uint16_t>(items.size()), 1, 30);
      OpenColorWindow(43, 9, 13, static_cast<int>(items.size()), " Menu ", kDoubleFrame,
                      kTitleTopCentre, kind, 0xE0, 0xE0, 0xE0, 0x07, true);
      for (size_t i = 0; i < items.size(); ++i) {
        SetMenuItem(t, static_cast<int>(i + 1), items[i].text, items[i].disabled);
      }
      SetColors(0xE0E0E007, 0x000FF0E7, 0);
      out.current = start;
      out.result = RunPickList(t, static_cast<int>(items.size()), out.current);
      CloseWindow();
      FreeCellTable(t);
    });
    return out;
  }
};

TEST(MenuItem, TextHelpers) {
  struct Row {
    const char* text;
    int visible;
    const char* stripped;
  } rows[] = {{"~Open", 4, "Open"},
              {"\x01~Open", 4, "\x01Open"},
              {"\x02Open", 4, "\x02Open"},
              {"Open", 4, "Open"},
              {"", 0, ""},
              {"a~b~c", 4, "ab~c"},
              {"~", 0, ""}};
  for (const Row& r : rows) {
    EXPECT_EQ(VisibleLength(r.text), r.visible) << r.text;
    EXPECT_EQ(StripTilde(r.text), r.stripped) << r.text;
  }
}

TEST_F(PickListTest, SetMenuItemAlignsTheRightPart) {
  Run([&] {
    CellTable t;
    NewCellTable(t, 4, 1, 20);
    SetMenuItem(t, 1, "Frequency M/t22000", false);       // left 11, right 5: 4 blanks between
    SetMenuItem(t, 2, "Frequency M/t1234567890", false);  // room for 9
    SetMenuItem(t, 3, "Loop/tYES", true);                 // the marker belongs to the left part
    SetMenuItem(t, 4, "Plain ~item", true);
    EXPECT_EQ(GetCellText(t, 1, 1), "Frequency M    22000");
    EXPECT_EQ(GetCellText(t, 2, 1), "Frequency M123456789");
    EXPECT_EQ(GetCellText(t, 3, 1), "\x01Loop" + std::string(12, ' ') + "YES");
    EXPECT_EQ(GetCellText(t, 4, 1), "\x01Plain ~item");
    CellTable u;
    NewCellTable(u, 3, 1, 10);
    SetMenuItem(u, 1, "~ab", true);  // visible 2
    SetMenuItem(u, 2, "abcdef", false);
    SetMenuItem(u, 3, "abc", false);
    EXPECT_EQ(MaxItemWidth(u, 1), 2);
    EXPECT_EQ(MaxItemWidth(u, 0), 6);
  });
}

TEST_F(PickListTest, Keys) {
  const std::vector<Item> edges = {{"~Alpha", true}, {"~Beta"}, {"~Gamma", true}};
  const std::vector<Item> three = {{"One"}, {"Two"}, {"Three"}};
  struct Row {
    const std::vector<Item>* items;
    uint8_t start;
    const char* script;
    uint8_t result, current;
  } rows[] = {
      {&kMenu, 1, "Enter", 1, 1},
      {&kMenu, 1, "Down Down Enter", 5, 5},  // over the separator and the disabled item
      {&kMenu, 5, "Up Enter", 2, 2},
      {&kMenu, 1, "Up Enter", 7, 7},  // wrap-around both ways
      {&kMenu, 7, "Down Enter", 1, 1},
      {&kMenu, 5, "Home Enter", 1, 1},
      {&kMenu, 2, "End Enter", 7, 7},
      {&kMenu, 1, "\"p\"", 4, 4},  // a hot key chooses even a disabled item
      {&kMenu, 1, "\"P\"", 4, 4},
      {&kMenu, 1, "\"S\"", 5, 5},  // upper case for a lower-case hot key
      {&kMenu, 1, "\"x\"", 6, 6},
      {&kMenu, 1, "\"z\" F1 Tab Enter", 1, 1},  // keys without a meaning are ignored
      {&kMenu, 1, "Down Esc", 0, 2},            // Esc leaves the highlighted item
      {&kMenu, 1, "Down Down Left", '<', 5},
      {&kMenu, 6, "Right", '>', 6},
      {&kMenu, 3, "Enter", 5, 5},  // started on the separator: the next selectable item
      {&kMenu, 4, "Enter", 5, 5},  // on a disabled item too
      {&kMenu, 0, "Enter", 1, 1},  // out of range
      {&kMenu, 200, "Enter", 1, 1},
      {&edges, 1, "Enter", 2, 2},
      {&edges, 2, "Home Enter", 1, 1},  // Home and End land on disabled items
      {&edges, 2, "End Enter", 3, 3},
      {&edges, 2, "Down Enter", 2, 2},  // the only selectable item, a full turn away
      {&edges, 2, "\"g\"", 3, 3},
      {&three, 3, "Down Enter", 1, 1},
  };
  for (const Row& r : rows) {
    Outcome out = RunList(*r.items, r.start, r.script);
    EXPECT_EQ(out.result, r.result) << r.script << " from " << int{r.start};
    EXPECT_EQ(out.current, r.current) << r.script << " from " << int{r.start};
  }
}

TEST_F(PickListTest, HotKeysBindBothCases) {
  const std::vector<Item> upper = {{"~Alpha"}, {"~Settings"}, {"~Zed"}};
  const std::vector<Item> lower = {{"~Alpha"}, {"~save"}, {"~Zed"}};
  EXPECT_EQ(RunList(upper, 1, "\"s\"").result, 2);
  EXPECT_EQ(RunList(upper, 1, "\"S\"").result, 2);
  EXPECT_EQ(RunList(lower, 1, "\"S\"").result, 2);
  EXPECT_EQ(RunList(lower, 3, "\"s\"").result, 2);
  const std::vector<Item> twice = {{"~Start"}, {"~stop"}, {"E~xit"}};
  EXPECT_EQ(RunList(twice, 1, "\"S\"").result, 2);  // the later item takes the key over
}

TEST_F(PickListTest, NothingSelectableDoesNotHang) {
  const std::vector<Item> none = {{"~One", true}, {""}, {" three", false}, {"~Four", true}};
  struct Row {
    uint8_t start;
    const char* script;
    uint8_t result;
  } rows[] = {{2, "Down Down Up Enter", 2},
              {1, "Up Enter", 1},
              {0, "Down Enter", 1},
              {1, "\"f\"", 4},
              {3, "Esc", 0}};
  for (const Row& r : rows) {
    Outcome out = RunList(none, r.start, r.script);
    EXPECT_EQ(out.result, r.result) << r.script;
  }
}

TEST_F(PickListTest, Mouse) {
  struct Row {
    const char* script;
    uint8_t result, current;
  } rows[] = {
      {"click:50,11", 2, 2},    // an item
      {"rclick:50,11", 0, 7},   // the right button: current unchanged
      {"click:45,9", 0, 7},     // the close box
      {"click:5,5", 0, 7},      // outside the window
      {"click:44,17", '<', 7},  // the scroll bar's left arrow stores the highlight
      {"click:58,17", '>', 7},
      {"click:59,10 wait:50 Enter", 6, 6},  // the up arrow: previous selectable item
      {"click:59,16 wait:50 Enter", 1, 1},  // the down arrow, with wrap-around
      {"click:59,10 wait:50 click:59,10 wait:50 Enter", 5, 5},
      {"Down Enter", 1, 1},  // keys still work
      {"Down Esc", 0, 1},
  };
  for (const Row& r : rows) {
    Outcome out = RunList(kMenu, 7, r.script, "mouse=yes", 1);
    EXPECT_EQ(out.result, r.result) << r.script;
    EXPECT_EQ(out.current, r.current) << r.script;
  }
}

TEST_F(PickListTest, DrawsItemsColoursAndTheBar) {
  Start("mouse=no", "Down Enter");
  uint8_t result = 0;
  Run([&] {
    CellTable t;
    NewCellTable(t, 7, 1, 30);
    OpenColorWindow(43, 9, 13, 7, " Menu ", kDoubleFrame, kTitleTopCentre, 2, 0xE0, 0xE0, 0xE0,
                    0x07, true);
    for (size_t i = 0; i < kMenu.size(); ++i) {
      SetMenuItem(t, static_cast<int>(i + 1), kMenu[i].text, kMenu[i].disabled);
    }
    SetColors(0xE0E0E007, 0x000FF0E7, 0);
    uint8_t current = 1;
    result = RunPickList(t, 0, current);  // 0: every row of the table
  });
  EXPECT_EQ(result, 2);
  const char* shown[] = {"New  ", "Open ", "     ", "Print", "save ", "Exit ", "Quit "};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Chars(45, 10 + i, 5), shown[i]) << i;
  // Widest item "Print" (5): the bar is 7 cells from the interior's first column.
  EXPECT_EQ(Attrs(44, 11, 8),
            (std::vector<uint8_t>{0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0xE0}));
  // Item 1 was unhighlighted: text colour, its hot key repainted.
  EXPECT_EQ(Attrs(44, 10, 8),
            (std::vector<uint8_t>{0xE0, 0xF0, 0xE0, 0xE0, 0xE0, 0xE0, 0xE0, 0xE0}));
  // The disabled item in the disabled colour, with its hot key.
  EXPECT_EQ(Attrs(45, 13, 5), (std::vector<uint8_t>{0xF0, 0xE7, 0xE7, 0xE7, 0xE7}));
  EXPECT_EQ(Attr(46, 15), 0xF0);  // E~xit
  EXPECT_EQ(Attr(45, 15), 0xE0);
}

}  // namespace
}  // namespace toolkit
