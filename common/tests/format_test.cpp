/*
 * Pins the exact text that the number formatters return. Integer and hexadecimal results are
 * checked by direct calls, while real numbers run through a table: each row carries the arguments
 * of one FormatReal call and the text expected from it, and a single parameterised body compares
 * the two. No state passes from one check to another.
 */
#include "common/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace common {
namespace {

TEST(FormatTest, Decimals) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-63), "-63");
  EXPECT_EQ(IntToStr(INT32_MIN), "-2147483648");
  EXPECT_EQ(IntToStrZero(7, 3), "007");
  EXPECT_EQ(IntToStrZero(1995, 2), "1995");  // never cut
  EXPECT_EQ(IntToStrZero(0, 2), "00");
  EXPECT_EQ(IntToStrZero(5, 0), "5");
  // The width counts the minus sign: 4 leaves three places for digits, so the zeros go between the
  // sign and the 7.
  EXPECT_EQ(IntToStrZero(-7, 4), "-007");
  EXPECT_EQ(IntToStrZero(INT32_MIN, 12), "-02147483648");
}

TEST(FormatTest, Hexadecimal) {
  EXPECT_EQ(HexDigit(9), '9');
  EXPECT_EQ(HexDigit(10), 'A');
  EXPECT_EQ(HexDigit(15), 'F');
  EXPECT_EQ(HexByte(0x0F), "0F");
  EXPECT_EQ(HexByte(0xA0), "A0");
  EXPECT_EQ(HexWord(0xABCD), "ABCD");
  EXPECT_EQ(HexWord(0x0220), "0220");
}

// One FormatReal call and its result. A lead_char of 0 means no lead character, and before counts
// integer places without the sign: -3.5 with before = 3 gives "-003.50".
struct RealCase {
  double x;
  int before;
  int after;
  char pad_char;
  char lead_char;
  SignStyle style;
  std::string text;
};

// Has to stay in the namespace of RealCase, because GoogleTest finds it by argument-dependent
// lookup; failures then show the expected text.
void PrintTo(const RealCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class FormatRealTest : public testing::TestWithParam<RealCase> {};

TEST_P(FormatRealTest, Text) {
  const RealCase& c = GetParam();
  EXPECT_EQ(FormatReal(c.x, c.before, c.after, c.pad_char, c.lead_char, c.style), c.text);
}

// pad_char also fills decimals past the 13th: 15 places of 0.5 with '*' end in "**". The last row
// passes infinity, which must print as "0.0".
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatRealTest,
    testing::Values(
        // The sign styles.
        RealCase{-3.5, 3, 2, '0', 0, SignStyle::kPlusMinus, "-003.50"},
        RealCase{3.5, 3, 2, '0', 0, SignStyle::kPlusMinus, "+003.50"},
        RealCase{0.0, 3, 2, '0', 0, SignStyle::kPlusMinus, " 000.00"},
        RealCase{-3.5, 3, 2, '0', 0, SignStyle::kPlusMinusEnd, "003.50-"},
        RealCase{3.5, 3, 2, '0', 0, SignStyle::kPlusMinusEnd, "003.50+"},
        RealCase{-3.5, 1, 1, ' ', 0, SignStyle::kMinus, "-3.5"},
        RealCase{3.5, 1, 1, ' ', 0, SignStyle::kMinus, " 3.5"},
        RealCase{-3.5, 1, 1, ' ', 0, SignStyle::kNone, "3.5"},
        RealCase{-0.0, 1, 1, ' ', 0, SignStyle::kPlusMinus, " 0.0"},
        // A lead character moves a minus to the end and drops any other sign.
        RealCase{-3.5, 3, 2, '0', '$', SignStyle::kMinus, "$003.50-"},
        RealCase{3.5, 3, 2, '0', '$', SignStyle::kPlusMinus, "$003.50"},
        RealCase{3.5, 3, 2, '0', '$', SignStyle::kPlusMinusEnd, "$003.50+"},
        // Widths: blank padding, no cut of the integer part, the point always there.
        RealCase{12.25, 5, 1, ' ', 0, SignStyle::kNone, "   12.2"},
        RealCase{12345.0, 2, 0, ' ', 0, SignStyle::kNone, "12345."},
        // Decimals are cut, not rounded; 13 of them at most, then padding.
        RealCase{2.999, 1, 2, ' ', 0, SignStyle::kNone, "2.99"},
        RealCase{2.999, 1, 3, ' ', 0, SignStyle::kNone, "2.999"},
        RealCase{0.1, 1, 13, ' ', 0, SignStyle::kNone, "0.1000000000000"},
        RealCase{0.5, 1, 15, '*', 0, SignStyle::kNone, "0.5000000000000**"},
        // A 14-place rounding that carries reaches the integer part.
        RealCase{2.9999999999999996, 1, 2, ' ', 0, SignStyle::kNone, "3.00"},
        RealCase{4294967296.5, 1, 1, ' ', 0, SignStyle::kNone, "4294967296.5"},
        RealCase{1.0 / 0.0, 1, 1, ' ', 0, SignStyle::kNone, "0.0"}));

}  // namespace
}  // namespace common
