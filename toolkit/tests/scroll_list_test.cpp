// The scrolling list in its plain-line modes through the harness: PickFromList's window and
// layout, its keys (scrolling, first-letter jump, search) and clicks, and MultiSelect's
// marks.
#include "toolkit/scroll_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/cell_table.h"
#include "toolkit/input.h"
#include "toolkit/list_dialogs.h"
#include "toolkit/screen.h"
#include "toolkit/tests/dialog_session.h"
#include "toolkit/windows.h"

namespace toolkit {
namespace {

constexpr uint8_t kText = 0x1F;
constexpr uint8_t kBar = 0x3F;
constexpr uint8_t kButton = 0x2F;

const std::vector<std::string> kFruit = {
    "Apple pie",   "banana split", "Mango lassi",   "cherry tart",  "melon ball",
    "Zebra cake",  "date loaf",    "apple crumble", "Mint tea",     "fig roll",
    "grape juice", "kiwi sorbet",  "lemon curd",    "zebra stripe", "Nut brittle",
    "orange peel", "pear drop",    "quince jelly",  "raisin bun",   "plum zebra jam",
};

void SetTestColors() {
  SetColors(0x1F1F1F07, kBar << 16 | 0x1E << 8 | 0x17, kButton << 8 | 0x08);
}

void FillTable(CellTable& t, const std::vector<std::string>& lines, uint16_t width) {
  NewCellTable(t, static_cast<uint16_t>(lines.size()), 1, width);
  for (size_t i = 0; i < lines.size(); ++i) PutCellText(t, static_cast<int>(i + 1), 1, lines[i]);
}

struct Picked {
  std::string text;
  uint16_t key = 0;
};

// PickFromList over kFruit in 38-character cells at (20, 13), 8 rows.
Picked Pick(Session& s, const std::string& script) {
  Picked out;
  s.Run(script, [&] {
    InitMouse();
    SetTestColors();
    CellTable t;
    FillTable(t, kFruit, 38);
    out.text = PickFromList(t, 20, 13, 0, 0, " Fruit ", kDoubleFrame, true, out.key);
    FreeCellTable(t);
  });
  return out;
}

// The window spans (20, 13)-(76, 24); the interior starts at screen (21, 14); w = 26.
TEST(PickFromList, WindowAndLayout) {
  Session s;
  Picked p = Pick(s, "Esc");
  EXPECT_EQ(p.text, "");
  EXPECT_EQ(p.key, kKeyEsc);
  platform::ScreenFile screen = s.Before(0);
  EXPECT_EQ(screen.Char(20, 13), 0xC9);
  EXPECT_EQ(screen.Char(76, 13), 0xBB);
  EXPECT_EQ(screen.Char(20, 24), 0xC8);
  EXPECT_EQ(screen.Char(76, 24), 0xBC);
  EXPECT_EQ(screen.Char(21, 24), 0xCD);  // the second rule would lie on the frame: not drawn
  EXPECT_NE(Cells(screen, 20, 13, 57).find(" Fruit "), std::string::npos);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(Cells(screen, 21, 14 + i, 41),
              " " + kFruit[static_cast<size_t>(i)] +
                  std::string(40 - kFruit[static_cast<size_t>(i)].size(), ' '));
    EXPECT_EQ(screen.Char(62, 14 + i), 0xB3);  // the separator at w + 16
  }
  EXPECT_EQ(Cells(screen, 21, 22, 55), std::string(55, '\xC4'));  // rows + 1
  EXPECT_EQ(Cells(screen, 21, 23, 55), std::string(55, ' '));     // the search field
  // OK and Cancel at window column 44 (screen 64), interior rows 2 and 4.
  EXPECT_EQ(Cells(screen, 64, 15, 11), "    OK    \xDC");
  EXPECT_EQ(Cells(screen, 64, 17, 11), "  Cancel  \xDC");
  EXPECT_EQ(AttrsOf(screen, 64, 15, 10), std::vector<uint8_t>(10, kButton));
  EXPECT_EQ(Cells(screen, 65, 16, 10), std::string(10, '\xDF'));
  // The bar covers w + 14 columns of the first line.
  EXPECT_EQ(AttrsOf(screen, 21, 14, 40), std::vector<uint8_t>(40, kBar));
  EXPECT_EQ(screen.Attr(61, 14), kText);
}

TEST(PickFromList, Keys) {
  struct Row {
    const char* script;
    int item;  // 0: nothing chosen
    uint16_t key;
  } rows[] = {
      {"Enter", 1, 13},
      {"Down Down Enter", 3, 13},
      {"Up Enter", 1, 13},
      {"End Enter", 20, 13},
      {"End Home Enter", 1, 13},
      {"PgDn Enter", 9, 13},
      {"PgDn PgDn PgDn Enter", 17, 13},  // no page past the last one
      {"PgDn PgUp Enter", 1, 13},
      {"Down PgUp Enter", 2, 13},  // top is not above rows: no page up
      {"End PgUp Enter", 12, 13},
      {"Ctrl-End Enter", 8, 13},
      {"Ctrl-End Ctrl-Home Enter", 1, 13},
      {"Ctrl-End PgDn PgDn Enter", 20, 13},  // the short last page keeps the bar on an item
      {"Down Down Down Down Down Down Down Down Down Enter", 10, 13},  // scrolls by one
      {"\"m\" Enter", 3, 13},              // next line after the top beginning with M or m
      {"\"m\" \"m\" \"m\" Enter", 9, 13},  // Mango, melon, Mint
      {"\"M\" Enter", 1, 13},              // with Shift: nothing
      {"\"z\" \"z\" Enter", 14, 13},       // Zebra cake, then zebra stripe
      {"\"x\" Enter", 1, 13},              // no such line
      {"Tab \"zeb\" Enter Enter", 6, 13},  // first line after the top containing ZEB
      {"Tab \"zeb\" Enter Tab Enter Enter", 14, 13},  // the text stays for the next Tab
      {"Tab \"zeb\" Enter Tab Enter Tab Enter Enter", 20, 13},
      {"Tab \"zeb\" Esc Enter", 1, 13},            // Esc leaves the search without moving
      {"Tab \"zeb\" Tab Enter", 1, 13},            // so does Tab
      {"Tab \"zeb\" Up Down Enter Enter", 6, 13},  // the edit goes on after other keys
      {"Tab \"qqq\" Enter Enter", 1, 13},          // not found
      {"Tab Enter Enter", 1, 13},                  // an empty text is found nowhere
      {"Down Esc", 0, 27},
  };
  for (const Row& r : rows) {
    Session s;
    Picked p = Pick(s, r.script);
    EXPECT_EQ(p.text, r.item ? kFruit[static_cast<size_t>(r.item - 1)] : "") << r.script;
    EXPECT_EQ(p.key, r.key) << r.script;
  }
}

// The interior is screen columns 21-75, rows 14-23; the right frame column is 76 and the
// close box's middle cell (22, 13).
TEST(PickFromList, Mouse) {
  struct Row {
    const char* script;
    int item;
    uint16_t key;
  } rows[] = {
      {"click:30,16", 3, 13},  // a single click chooses
      {"click:21,21", 8, 13},
      {"click:61,14", 1, 13},  // the line reaches to w + 17 (screen column 63)
      {"click:65,17", 0, 27},  // Cancel
      {"click:73,15", 1, 13},  // OK
      {"rclick:30,16", 0, 27},
      {"click:22,13", 0, 27},                                    // the close box
      {"click:76,23 wait:50 click:76,23 wait:50 Enter", 3, 13},  // the down arrow
      {"click:76,23 wait:50 click:76,14 wait:50 Enter", 1, 13},  // and up
      {"click:76,22 wait:50 Enter", 9, 13},                      // page down
      {"click:76,22 wait:50 click:76,15 wait:50 Enter", 1, 13},  // page up
      {"click:40,23 wait:50 \"zeb\" Enter Enter", 6, 13},        // the search field
      {"click:64,19 wait:50 click:30,24 wait:50 Enter", 1, 13},  // nowhere in particular
      {"Down Down Enter", 3, 13},
  };
  for (const Row& r : rows) {
    Session s("mouse=yes");
    Picked p = Pick(s, r.script);
    EXPECT_EQ(p.text, r.item ? kFruit[static_cast<size_t>(r.item - 1)] : "") << r.script;
    EXPECT_EQ(p.key, r.key) << r.script;
  }
}

TEST(PickFromList, ShortListsIgnoreClicksBelowTheLastLine) {
  Session s("mouse=yes");
  Picked p;
  s.Run("click:30,17 wait:50 Down Down Down Enter", [&] {
    InitMouse();
    SetTestColors();
    CellTable t;
    FillTable(t, {"one", "two", "three"}, 10);  // w below 0 counts as 0
    p.text = PickFromList(t, 20, 13, 5, 0, "", kSingleFrame, false, p.key);
    FreeCellTable(t);
  });
  EXPECT_EQ(p.text, "three");
  platform::ScreenFile screen = s.Before(0);
  EXPECT_EQ(screen.Char(50, 13), 0xBF);  // (20, 13)-(50, 21)
  EXPECT_EQ(screen.Char(50, 21), 0xD9);
}

struct Selection {
  std::vector<std::string> chosen;
  uint16_t key = 0;
};

// MultiSelect over the first ten fruits in 30-character cells at (10, 5): the window spans
// (10, 5)-(58, 16), the interior starts at screen (11, 6); w = 18.
Selection Select(Session& s, const std::string& script, uint16_t chosen_rows = 20) {
  Selection out;
  s.Run(script, [&] {
    InitMouse();
    SetTestColors();
    CellTable items, chosen;
    FillTable(items, std::vector<std::string>(kFruit.begin(), kFruit.begin() + 10), 30);
    NewCellTable(chosen, chosen_rows, 1, 30);
    int count = -1;
    MultiSelect(items, chosen, count, " Parts ", 10, 5, kDoubleFrame, false, out.key);
    for (int i = 1; i <= count; ++i) out.chosen.push_back(GetCellText(chosen, i, 1));
    FreeCellTable(items);
    FreeCellTable(chosen);
  });
  return out;
}

TEST(MultiSelect, Marks) {
  using Lines = std::vector<std::string>;
  struct Row {
    const char* profile;
    const char* script;
    Lines chosen;
    uint16_t key;
    uint16_t chosen_rows = 20;
  } rows[] = {
      {"mouse=no", "Space Space Down Space F10", {"Apple pie", "banana split", "cherry tart"}, 368},
      {"mouse=no", "Space Space Enter", {"Mango lassi"}, 13},  // Enter: only the highlighted one
      {"mouse=no", "Space Up Space F10", {}, 368},             // Space toggles
      {"mouse=no", "Space Esc", {"Apple pie"}, 27},            // the caller decides on Esc
      {"mouse=no", "End Space F10", {"fig roll"}, 368},        // the last line: no move down
      {"mouse=no", "Space Space Space F10", {"Apple pie", "banana split"}, 368, 2},
      // Select (row 1), Cancel (3) and Continue (7) on screen columns 46-55.
      {"mouse=yes",
       "click:12,8 wait:50 click:12,6 wait:50 click:50,12",
       {"Apple pie", "Mango lassi"},
       368},
      {"mouse=yes",
       "click:50,6 wait:50 click:50,6 wait:50 click:50,8",
       {"Apple pie", "banana split"},
       27},
      {"mouse=yes", "click:12,8 wait:50 Enter", {"cherry tart"}, 13},  // the click moved down
  };
  for (const Row& r : rows) {
    Session s(r.profile);
    Selection sel = Select(s, r.script, r.chosen_rows);
    EXPECT_EQ(sel.chosen, r.chosen) << r.script;
    EXPECT_EQ(sel.key, r.key) << r.script;
  }
}

TEST(MultiSelect, ShowsMarksAndItsButtons) {
  Session s;
  Select(s, "Space Space F10");
  platform::ScreenFile before = s.Before(0), marked = s.Before(2);
  EXPECT_EQ(before.Char(11, 6), ' ');
  EXPECT_EQ(Cells(marked, 11, 6, 11),
            "\xF9"
            "Apple pie ");
  EXPECT_EQ(Cells(marked, 11, 7, 14),
            "\xF9"
            "banana split ");
  EXPECT_EQ(marked.Char(11, 8), ' ');
  EXPECT_EQ(AttrsOf(marked, 11, 8, 32), std::vector<uint8_t>(32, kBar));  // moved down twice
  EXPECT_EQ(Cells(before, 46, 6, 10), "  Select  ");
  EXPECT_EQ(Cells(before, 46, 8, 10), "  Cancel  ");
  EXPECT_EQ(Cells(before, 46, 10, 10), "          ");  // no Ch.Dir in this mode
  EXPECT_EQ(Cells(before, 46, 12, 10), " Continue ");
  EXPECT_EQ(before.Char(44, 6), 0xB3);
}

}  // namespace
}  // namespace toolkit
