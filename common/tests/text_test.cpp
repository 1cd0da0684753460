/*
 * Checks the fixed-width string helpers mainly at their edges: widths of zero or less, empty
 * strings, and positions before the first or after the last character. The helpers need no
 * machine, so each test compares results directly and none depends on another.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <string>

namespace common {
namespace {

TEST(TextTest, CutKeepsTheFirstCharacters) {
  EXPECT_EQ(Cut("SoundBlaster Pro", 5), "Sound");
  EXPECT_EQ(Cut("PIC", 69), "PIC");
  EXPECT_EQ(Cut(std::string(300, 'x'), kMaxStringLength).size(), 255u);
}

TEST(TextTest, UpperCaseTouchesOnlyAsciiLetters) {
  // CP437 bytes above 127 (here the lower-case a-umlaut 0x84) stay as they are.
  EXPECT_EQ(UpperCase("sb16 Pro-{z}\x84"), "SB16 PRO-{Z}\x84");
}

TEST(TextTest, FillAndSpaces) {
  EXPECT_EQ(FillString('\xCD', 3), "\xCD\xCD\xCD");
  EXPECT_EQ(Spaces(2), "  ");
  EXPECT_EQ(Spaces(0), "");
  EXPECT_EQ(Spaces(-3), "");  // a computed width below zero counts as none
}

TEST(TextTest, PadCutsThenPads) {
  EXPECT_EQ(PadRight("Volume", 4), "Volu");
  EXPECT_EQ(PadRight("On", 4), "On  ");
  EXPECT_EQ(PadLeft("42", 5), "   42");
  // Only the padding goes to the left; a text that is too long loses its right end, as with
  // PadRight.
  EXPECT_EQ(PadLeft("Volume", 4), "Volu");  // the cut keeps the left end
  EXPECT_EQ(PadRight("On", -1), "");
}

TEST(TextTest, TrimRightRemovesOnlyTrailingBlanks) {
  std::string s = "  a b  ";
  TrimRight(s);
  EXPECT_EQ(s, "  a b");
  // With nothing but blanks there is no last character to keep, so the whole string must go.
  s = "   ";
  TrimRight(s);
  EXPECT_EQ(s, "");
  s = "x\t";  // only blanks count
  TrimRight(s);
  EXPECT_EQ(s, "x\t");
}

TEST(TextTest, LastChar) {
  EXPECT_EQ(LastChar("C:\\SNX\\"), '\\');
  EXPECT_EQ(LastChar(""), '\0');
}

TEST(TextTest, SubStringAndTailFrom) {
  EXPECT_EQ(SubString("Sonaxis", 2, 4), "ona");
  EXPECT_EQ(SubString("Sonaxis", 3, 3), "n");
  EXPECT_EQ(SubString("Sonaxis", 4, 3), "");
  // "Sonaxis" has 7 characters, so 99 is clipped to 7 and positions 5 to 7 remain.
  EXPECT_EQ(SubString("Sonaxis", 5, 99), "xis");
  // Position 0 is dropped, not shifted: 0 to 2 gives the two characters at 1 and 2.
  EXPECT_EQ(SubString("Sonaxis", 0, 2), "So");
  EXPECT_EQ(SubString("Sonaxis", 8, 9), "");
  EXPECT_EQ(SubString("Sonaxis", -5, -1), "");
  EXPECT_EQ(TailFrom("Sonaxis", 5), "xis");
  EXPECT_EQ(TailFrom("Sonaxis", 7), "s");
  EXPECT_EQ(TailFrom("Sonaxis", 8), "");
  EXPECT_EQ(TailFrom("Sonaxis", 0), "Sonaxis");
}

}  // namespace
}  // namespace common
