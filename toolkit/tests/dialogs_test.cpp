// Buttons, message boxes and line input through the harness: where the button and its
// shadow land, the centred message lines, the OK button's keys, clicks and beeps, the line
// editor's keys and scrolling, and the installer's input field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/console.h"
#include "toolkit/buttons.h"
#include "toolkit/cell_table.h"
#include "toolkit/input.h"
#include "toolkit/line_input.h"
#include "toolkit/message_box.h"
#include "toolkit/screen.h"
#include "toolkit/tests/dialog_session.h"
#include "toolkit/windows.h"

namespace toolkit {
namespace {

constexpr uint8_t kText = 0x1F;
constexpr uint8_t kButton = 0x2F;
constexpr uint8_t kButtonShadow = 0x08;
constexpr uint8_t kHotKey = 0x2E;

void SetTestColors() {
  SetColors(0x1F1F1F07, 0x003F0000 | kHotKey << 8 | 0x17, kButton << 8 | kButtonShadow);
}

// A window of kind 3 with the frame (x1, y1)-(x2, y2), its interior in the text colour.
void OpenTestWindow(int x1, int y1, int x2, int y2) {
  OpenColorWindow(x1, y1, x2, y2, "", kSingleFrame, kTitleTopCentre, 3, 0x1F, 0x1F, kText, 0x07,
                  false);
}

TEST(Buttons, FaceHotKeyAndShadow) {
  Session s;
  s.Run("", [] {
    SetTestColors();
    OpenTestWindow(1, 1, 40, 10);  // interior from screen column 2, row 2
    DrawButton(3, 2, "~Yes");
    DrawButton(12, 2, "No");
    EXPECT_EQ(rtl::TextAttr(), kText);
  });
  platform::ScreenFile screen = s.Before(0);
  EXPECT_EQ(Cells(screen, 4, 3, 6), " Yes \xDC");
  EXPECT_EQ(AttrsOf(screen, 4, 3, 6),
            (std::vector<uint8_t>{kButton, kHotKey, kButton, kButton, kButton, 0x18}));
  EXPECT_EQ(Cells(screen, 4, 4, 6), " \xDF\xDF\xDF\xDF\xDF");
  EXPECT_EQ(AttrsOf(screen, 5, 4, 5), std::vector<uint8_t>(5, 0x18));
  EXPECT_EQ(AttrsOf(screen, 4, 4, 1), std::vector<uint8_t>{kText});
  EXPECT_EQ(Cells(screen, 13, 3, 5), " No \xDC");
  EXPECT_EQ(AttrsOf(screen, 13, 3, 4), std::vector<uint8_t>(4, kButton));
}

TEST(MessageBox, CentresMarkedLinesAndClearsSmallWindows) {
  struct Row {
    int interior;  // window width; 80 = the whole screen, no window
    int visible;   // characters of the marked line without its mark
    int column;    // window column it starts on
  } rows[] = {
      {40, 20, 11}, {39, 20, 10}, {40, 39, 2},
      {40, 40, 1},  {40, 44, 1},  // wider than the window: from column 1, cut at the edge
      {80, 20, 31},
  };
  for (const Row& r : rows) {
    Session s;
    const std::string line(static_cast<size_t>(r.visible), 'c');
    s.Run("", [&] {
      SetTestColors();
      FillWindow('#', 0x07);
      if (r.interior != 80) OpenTestWindow(1, 1, r.interior + 2, 6);
      FillWindow('#', 0x07);
      CellTable t;
      NewCellTable(t, 2, 1, 60);
      PutCellText(t, 1, 1, kCentreMark + line);
      PutCellText(t, 2, 1, "plain");
      MessageBox(t, 2, 0);
      FreeCellTable(t);
    });
    platform::ScreenFile screen = s.Before(0);
    const int left = r.interior == 80 ? 1 : 2, top = r.interior == 80 ? 1 : 2;
    const int col = left + r.column - 1;
    const int shown = std::min(r.visible, r.interior - r.column + 1);
    EXPECT_EQ(Cells(screen, col, top, shown), line.substr(0, static_cast<size_t>(shown)))
        << r.interior << " " << r.visible;
    if (col > left) {
      EXPECT_NE(screen.Char(col - 1, top), 'c') << r.interior << " " << r.visible;
    }
    EXPECT_EQ(Cells(screen, left + 1, top + 1, 5), "plain");
    // A smaller window is cleared first; the whole screen is not.
    EXPECT_EQ(screen.Char(left, top + 2), r.interior == 80 ? '#' : ' ') << r.interior;
  }
}

// Interior 39 wide (screen columns 6-44) and rows 4-9; two lines, so the button stands on
// interior row 3 (screen row 6) with its face on window columns 30-37 (screen 35-42).
TEST(MessageBox, OkButtonGeometryKeysClicksAndBeeps) {
  struct Row {
    const char* script;
    int beeps;
  } rows[] = {
      {"Enter", 0},
      {"click:35,6", 0},
      {"click:42,6", 0},
      {"click:43,6 wait:300 Enter", 1},  // the shadow column is no part of the button
      {"click:36,7 wait:300 Enter", 1},  // nor the shadow row
      {"click:10,5 wait:300 click:12,5 wait:300 Enter", 2},
      {"\"x\" wait:300 Esc wait:300 Enter", 2},
  };
  for (const Row& r : rows) {
    Session s("mouse=yes");
    s.Run(r.script, [] {
      InitMouse();
      SetTestColors();
      OpenTestWindow(5, 3, 45, 10);
      CellTable t;
      NewCellTable(t, 2, 1, 30);
      PutCellText(t, 1, 1, "Disk full.");
      PutCellText(t, 2, 1, "\xABPress OK");
      MessageBox(t, 2, kKeyEnter);
      FreeCellTable(t);
    });
    EXPECT_EQ(s.Tones().size(), static_cast<size_t>(2 * r.beeps)) << r.script;
    platform::ScreenFile screen = s.Before(0);
    EXPECT_EQ(Cells(screen, 35, 6, 9), "   OK   \xDC") << r.script;
    EXPECT_EQ(AttrsOf(screen, 35, 6, 8), std::vector<uint8_t>(8, kButton));
    EXPECT_EQ(Cells(screen, 35, 7, 9), " \xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF");
    EXPECT_EQ(Cells(screen, 7, 4, 10), "Disk full.");
  }
}

TEST(LineEditor, Keys) {
  struct Row {
    int max, width;
    const char* text;
    uint8_t start;
    bool overwrite, search;
    const char* script;
    const char* result;
    uint16_t last_key;
    int start_after;  // -1: not checked
  } rows[] = {
      {8, 8, "abcd", 0, false, false, "\"x\" Enter", "abcdx", 13, 6},  // start after the text
      {8, 8, "abcd", 1, false, false, "End Enter", "abcd", 13, 5},     // End: column 5
      {8, 8, "abcd", 1, false, false, "End \"x\" Enter", "abcdx", 13, 6},
      {10, 8, "abcdefgh", 1, false, false, "End Enter", "abcdefgh", 13, 8},  // a full field scrolls
      {8, 8, "abcd", 1, true, false, "End Left \"x\" Enter", "abcx", 13, 5},
      {8, 8, "abcd", 1, true, false, "\"x\" Enter", "xbcd", 13, 2},
      {8, 8, "abcd", 1, false, false, "\"x\" Enter", "xabcd", 13, 2},
      {8, 8, "abcdefgh", 1, false, false, "\"x\" Enter", "xabcdefg", 13, -1},  // cut to 8
      {8, 8, "abcd", 1, false, false, "Ins \"x\" Enter", "xbcd", 13, -1},
      {8, 8, "abcd", 1, false, false, "Esc Tab Up PgDn Ctrl-Y Enter", "", 13, 1},
      {8, 8, "abcd", 1, false, false, "Esc Tab Up Down PgUp \"x\" Enter", "xabcd", 13, -1},
      {8, 8, "abcd", 1, false, false, "End Backspace Backspace Enter", "ab", 13, 3},
      {8, 8, "abcd", 1, false, false, "Backspace Del Enter", "bcd", 13, 1},
      {8, 8, "abcd", 1, false, false, "Ctrl-Y \"q\" Enter", "q", 13, 2},
      {8, 8, "abcd", 1, false, false, "Right Right Home Del Enter", "bcd", 13, -1},
      {20, 5, "abcdefghij", 1, false, false, "Right Right Right Right Right Right \"k\" Enter",
       "abcdefkghij", 13, 5},
      // In a list's search more keys end the edit, and Ctrl-Y no longer empties the text.
      {69, 20, "abc", 1, false, true, "Esc", "abc", 27, -1},
      {69, 20, "abc", 1, false, true, "Tab", "abc", 9, -1},
      {69, 20, "abc", 1, false, true, "Backspace", "abc", 8, -1},
      {69, 20, "abc", 1, false, true, "Ctrl-Y", "abc", 25, -1},
      {69, 20, "abc", 1, false, true, "PgDn", "abc", 503, -1},
      {69, 20, "abc", 1, false, true, "End Backspace Enter", "ab", 13, 3},
  };
  for (const Row& r : rows) {
    Session s;
    std::string result;
    EditorState after;
    s.Run(r.script, [&] {
      SetTestColors();
      OpenTestWindow(1, 1, 40, 5);
      EditorState& editor = Editor();
      editor.start_column = r.start;
      editor.overwrite = r.overwrite;
      editor.search_mode = r.search;
      result = EditLine(2, 1, r.max, r.text, r.width);
      after = editor;
    });
    EXPECT_EQ(result, r.result) << r.script;
    EXPECT_EQ(after.last_key, r.last_key) << r.script;
    if (r.start_after >= 0) {
      EXPECT_EQ(after.start_column, r.start_after) << r.script;
    }
  }
}

// maxLength 20 in a 5-cell field at screen column 3 of row 2.
TEST(LineEditor, ScrollsTheFieldAndShowsTheMode) {
  Session s;
  std::string result;
  int position = 0;
  bool overwrite = false;
  s.Run("End \"k\" Ins Enter", [&] {
    SetTestColors();
    OpenTestWindow(1, 1, 40, 5);
    Editor().start_column = 1;
    result = EditLine(2, 1, 20, "abcdefghij", 5);
    position = Editor().position;
    overwrite = Editor().overwrite;
  });
  EXPECT_EQ(Cells(s.Before(0), 3, 2, 5), "abcde");
  EXPECT_EQ(Cells(s.Before(1), 3, 2, 5), "ghij ");  // End: the last characters and a blank
  EXPECT_EQ(Cells(s.Before(2), 3, 2, 5), "hijk ");
  EXPECT_EQ(s.Before(2).cursor_col, 7);
  EXPECT_EQ(s.Before(2).cursor_start, 6);  // insert: underline
  EXPECT_EQ(s.Before(3).cursor_start, 0);  // overwrite: block
  EXPECT_EQ(s.Before(3).cursor_end, 0x12);
  EXPECT_EQ(Cells(s.Before(4), 3, 2, 5), "abcde");  // the field from its start again
  EXPECT_EQ(s.Before(4).cursor_start, 0x13);        // hidden
  EXPECT_EQ(result, "abcdefghijk");
  EXPECT_EQ(position, 12);
  EXPECT_TRUE(overwrite);  // carries over to the next edit
}

TEST(LineEditor, InputLineUsesTheFirstRow) {
  for (bool full_screen : {false, true}) {
    Session s;
    std::string result;
    s.Run("\"J\" Enter", [&] {
      SetTestColors();
      FillWindow('#', 0x07);
      if (!full_screen) OpenTestWindow(1, 1, 22, 5);  // interior 20 x 3
      FillWindow('#', 0x07);
      Editor().start_column = 7;  // InputLine starts at the front whatever was left here
      result = InputLine(30, "hello");
    });
    const int left = full_screen ? 1 : 2, top = full_screen ? 1 : 2;
    platform::ScreenFile end = s.Before(2);
    EXPECT_EQ(result, "Jhello");
    EXPECT_EQ(Cells(end, left, top, 8), " Jhello ");
    EXPECT_EQ(end.Char(left, top + 1), full_screen ? '#' : ' ');
    EXPECT_EQ(end.cursor_start, 0x13);
  }
}

TEST(InputField, KeysAndTheAllowedSet) {
  const CharSet digits = CharsOf("0123456789");
  struct Row {
    const char* text;
    const CharSet* allowed;
    const char* script;
    const char* result;
  } rows[] = {
      {"abc", nullptr, "Esc", "\xFF"},
      {"abc", nullptr, "\"x\" Esc", "\xFF"},
      {"abc", nullptr, "Ctrl-Y Enter", ""},
      {"abc", nullptr, "\"x\" Enter", "xbc"},  // overwrite from the first character
      {"abc", nullptr, "End \"de\" Enter", "abcde"},
      {"abc", &digits, "\"x\" \"5\" Enter", "5bc"},
      {"abc", nullptr, "key:1E:01 key:00:FF Enter", "abc"},  // outside the default set
      {"abc", nullptr, "Ins \"x\" Enter", "xabc"},
      {"abcdefghij", nullptr, "Ins \"x\" Enter", "abcdefghij"},  // full: nothing inserted
      {"abcdefghij", nullptr, "End \"x\" Enter", "abcdefghij"},
      {"abcdefghijkl", nullptr, "Enter", "abcdefghij"},  // cut to the field
      {"abc", nullptr, "End Backspace Enter", "ab"},
      {"abc", nullptr, "Backspace Del Enter", "bc"},
      {"abc", nullptr, "Right Right Right Right \"x\" Enter", "abcx"},  // Right stops at the end
      {"abc", nullptr, "End Home \"x\" Enter", "xbc"},
      {"abc", nullptr, "Tab Shift-Tab Up Down \"x\" Enter", "xbc"},
      {"ab   ", nullptr, "End \"c\" Enter", "abc"},
  };
  for (const Row& r : rows) {
    Session s;
    std::string result;
    s.Run(r.script, [&] {
      SetTestColors();
      OpenTestWindow(1, 1, 40, 5);
      result = InputField(2, 2, "Name: ", 10, r.allowed ? *r.allowed : CharSet(), r.text, 0x4E);
    });
    EXPECT_EQ(result, r.result) << r.script;
  }
}

// Prompt at window (2, 2) = screen (3, 3); the field from screen column 9.
TEST(InputField, ShowsTheFieldInItsColourWhileEditing) {
  Session s;
  s.Run("\"x\" Enter", [] {
    SetTestColors();
    OpenTestWindow(1, 1, 40, 5);
    InputField(2, 2, "Name: ", 10, CharSet(), "abc", 0x4E);
    EXPECT_EQ(rtl::TextAttr(), kText);
  });
  platform::ScreenFile editing = s.Before(0), done = s.Before(2);
  EXPECT_EQ(Cells(editing, 3, 3, 16), "Name: abc       ");
  EXPECT_EQ(AttrsOf(editing, 9, 3, 10), std::vector<uint8_t>(10, 0x4E));
  EXPECT_EQ(editing.cursor_col, 9);
  EXPECT_EQ(Cells(done, 3, 3, 16), "Name: xbc       ");
  EXPECT_EQ(AttrsOf(done, 9, 3, 10), std::vector<uint8_t>(10, kText));
  EXPECT_EQ(done.cursor_start, 6);
}

}  // namespace
}  // namespace toolkit
