// The key tester on the platform: the codes it shows for keys and clicks, and how it ends.
#include "tools/snxkeys/key_tester.h"

#include <gtest/gtest.h>

#include <string>

#include "harness/harness.h"

namespace snxkeys {
namespace {

// Each word is a scan code (high byte) and a character (low byte). 3B00h has no character, so its
// code is 3Bh = 59 plus 300 = 359, while Home has its own 523 instead of 71 + 300 = 371.
TEST(KeyTester, ToolkitCodesAndNamesOfKeyWords) {
  struct Case {
    uint16_t word;
    int code;
    const char* name;
  };
  const Case cases[] = {
      {0x1E61, 97, "a"},          {0x1E41, 65, "A"},
      {0x1C0D, 13, "Enter"},      {0x011B, 27, "Esc"},
      {0x0E08, 8, "Backspace"},   {0x0F09, 9, "Tab"},
      {0x1519, 25, "Ctrl-Y"},     {0x2E03, 3, "Ctrl-C"},
      {0x0F00, 315, "Shift-Tab"}, {0x3B00, 359, "F1"},
      {0x4400, 368, "F10"},       {0x8600, 434, "F12"},
      {0x2E00, 346, "Alt-C"},     {0x7700, 419, "Ctrl-Home"},
      {0x7500, 417, "Ctrl-End"},  {0x7300, 415, "Ctrl-Left"},
      {0x4700, 523, "Home"},      {0x4800, 505, "Up"},
      {0x4900, 518, "PgUp"},      {0x4B00, 519, "Left"},
      {0x4D00, 504, "Right"},     {0x4F00, 526, "End"},
      {0x5000, 524, "Down"},      {0x5100, 503, "PgDn"},
      {0x5200, 522, "Ins"},       {0x5300, 507, "Del"},
      {0x48E0, 505, "Up"},        {0x0082, 130, "character (Alt + keypad digits)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToolkitKeyCode(c.word), c.code) << std::hex << c.word;
    // For 48E0h only the code is checked, not the name given in the table.
    if (c.word != 0x48E0) {
      EXPECT_EQ(KeyWordName(c.word), c.name) << std::hex << c.word;
    }
  }
}

// The click after the first Esc, and the clicks and Ctrl-Y after the second, keep those two from
// counting as a pair; only the last two end the program. The final Enter comes too late for Main
// to read.
TEST(KeyTester, ShowsALinePerKeyAndClickAndEndsOnEscTwice) {
  harness::TestRun run;
  ASSERT_TRUE(
      run.SetKeys("\"a\" F1 Alt-C Shift-Tab Ctrl-Home Esc click:10,5 Esc rclick:3,4 "
                  "mclick:1,1 Ctrl-Y Esc Esc Enter"));
  EXPECT_EQ(run.Run(Main), 0);
  EXPECT_FALSE(run.aborted());
  const char* lines[] = {
      "   97   1Eh   61h  a   1E61h   a",
      "  359   3Bh   00h      3B00h   F1",
      "  346   2Eh   00h      2E00h   Alt-C",
      "  315   0Fh   00h      0F00h   Shift-Tab",
      "  419   77h   00h      7700h   Ctrl-Home",
      "   27   01h   1Bh  \x1b   011Bh   Esc",
      "  519   left button at column 10, row 5 (pixel 76, 36)",
      "   27   01h   1Bh  \x1b   011Bh   Esc",
      "  504   right button at column 3, row 4 (pixel 20, 28)",
      "    2   middle button at column 1, row 1 (pixel 4, 4)",
      "   25   15h   19h  \x19   1519h   Ctrl-Y",
      "   27   01h   1Bh  \x1b   011Bh   Esc",
      "   27   01h   1Bh  \x1b   011Bh   Esc",
  };
  // The thirteen lines take rows 3 to 15, so a 25-row screen doesn't scroll. Only the start of
  // each row is compared, which leaves out the blanks that pad it.
  for (size_t i = 0; i < std::size(lines); ++i) {
    std::string row = run.Chars(static_cast<int>(3 + i));
    EXPECT_EQ(row.substr(0, std::string(lines[i]).size()), lines[i]) << "row " << 3 + i;
  }
}

// A single Esc doesn't end Main, so it goes on polling until the script runs out and the run is
// aborted. F12 comes first to put a 101-key word on row 3.
TEST(KeyTester, AnExhaustedScriptEndsTheRunWith250) {
  harness::TestRun run;
  ASSERT_TRUE(run.SetKeys("F12 Esc"));
  EXPECT_EQ(run.Run(Main), 250);
  EXPECT_TRUE(run.aborted());
  EXPECT_EQ(run.errors(), "input script exhausted\n");
  EXPECT_NE(run.Chars(3).find("(101-key word: the programs skip it)"), std::string::npos);
  EXPECT_NE(run.Text(1).find("snxkeys"), std::string::npos);
}

// Exit code 0 shows that the scripted click doesn't keep the two Esc presses from being read; the
// notice takes the first log row.
TEST(KeyTester, WithoutAMouseSaysSo) {
  harness::TestRun run("mouse=no");
  ASSERT_TRUE(run.ok());
  ASSERT_TRUE(run.SetKeys("click:1,1 Esc Esc"));
  EXPECT_EQ(run.Run(Main), 0);
  EXPECT_EQ(run.Chars(3).substr(0, 16), "(no mouse driver");
}

}  // namespace
}  // namespace snxkeys
