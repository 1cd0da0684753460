#include "common/number_parse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace common {
namespace {

struct NumberCase {
  std::string_view text;
  int32_t value;
  uint16_t val_code;  // where the parse stopped, 0 = valid
};

// The case's text, with control characters shown as ^X so that test names stay readable.
void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << '"';
  for (char ch : c.text) {
    if (ch >= 0 && ch < ' ') {
      *os << '^' << static_cast<char>(ch + '@');
    } else {
      *os << ch;
    }
  }
  *os << '"';
}

class NumberParseTest : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberParseTest, ValueAndErrorPosition) {
  const NumberCase& c = GetParam();
  FormatState state;
  state.val_code = 99;  // a stale code must be replaced
  EXPECT_EQ(StrToInt(c.text, state), c.value);
  EXPECT_EQ(state.val_code, c.val_code);
  EXPECT_EQ(ParseNumber(c.text), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberParseTest,
    testing::Values(
        // Plain decimals, blanks and signs.
        NumberCase{"16000", 16000, 0}, NumberCase{"0", 0, 0}, NumberCase{"007", 7, 0},
        NumberCase{"   42", 42, 0}, NumberCase{"+5", 5, 0}, NumberCase{"-63", -63, 0},
        NumberCase{"  -63", -63, 0},
        // Anything that is not a number gives 0, and the position of the fault.
        NumberCase{"16000 ", 0, 6}, NumberCase{"", 0, 1}, NumberCase{"   ", 0, 4},
        NumberCase{"-", 0, 2}, NumberCase{"+-5", 0, 2}, NumberCase{"- 5", 0, 2},
        NumberCase{"12a", 0, 3}, NumberCase{"1.5", 0, 2}, NumberCase{"0x10", 0, 2},
        NumberCase{"\t5", 0, 1},
        // The signed 32-bit range.
        NumberCase{"2147483647", 2147483647, 0}, NumberCase{"-2147483648", INT32_MIN, 0},
        NumberCase{"2147483648", 0, 10}, NumberCase{"-2147483649", 0, 11},
        NumberCase{"99999999999999999999", 0, 10},
        NumberCase{"0000000000002147483647", 2147483647, 0},
        // "$" hexadecimal: a 32-bit pattern, sign applied afterwards.
        NumberCase{"$220", 544, 0}, NumberCase{"$ffff", 65535, 0}, NumberCase{" -$10", -16, 0},
        NumberCase{"$7FFFFFFF", 2147483647, 0}, NumberCase{"$80000000", INT32_MIN, 0},
        NumberCase{"-$80000000", INT32_MIN, 0}, NumberCase{"$FFFFFFFF", -1, 0},
        NumberCase{"$000000000FF", 255, 0}, NumberCase{"$100000000", 0, 10}, NumberCase{"$", 0, 2},
        NumberCase{"$G", 0, 2}, NumberCase{"$-5", 0, 2}, NumberCase{"12$", 0, 3}));

TEST(NumberStorageTest, NarrowFieldsKeepTheLowBits) {
  EXPECT_EQ(Low8(ParseNumber("300")), 44);  // Volume
  EXPECT_EQ(Low8(ParseNumber("-1")), 255);
  EXPECT_EQ(LowSigned8(ParseNumber("-63")), -63);  // a panning value
  EXPECT_EQ(LowSigned8(ParseNumber("200")), -56);
  EXPECT_EQ(Low16(ParseNumber("65535")), 0xFFFF);  // SBPort "not set"
  EXPECT_EQ(Low16(ParseNumber("70000")), 4464);
  EXPECT_EQ(Low16(ParseNumber("-1")), 0xFFFF);
  EXPECT_EQ(Low16(ParseNumber("$FFFFFFFF")), 0xFFFF);
}

struct RadixCase {
  std::string_view text;
  int base;
  int32_t value;
  bool radix_error;
};

void PrintTo(const RadixCase& c, std::ostream* os) {
  *os << '"' << c.text << "\" base " << c.base;
}

class ParseRadixTest : public testing::TestWithParam<RadixCase> {};

TEST_P(ParseRadixTest, ValueAndErrorFlag) {
  const RadixCase& c = GetParam();
  FormatState state;
  state.radix_error = !c.radix_error;  // the flag is set afresh by every call
  EXPECT_EQ(ParseRadix(c.text, c.base, state), c.value);
  EXPECT_EQ(state.radix_error, c.radix_error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseRadixTest,
    testing::Values(RadixCase{"1f", 16, 31, false}, RadixCase{"1F", 16, 31, false},
                    RadixCase{"1g", 16, 0, true},
                    // Reading runs from the right: the digits right of the bad character count.
                    RadixCase{"g1", 16, 1, true}, RadixCase{"12 34", 10, 34, true},
                    RadixCase{"", 16, 0, false}, RadixCase{"101", 2, 5, false},
                    RadixCase{"2", 2, 0, true}, RadixCase{"zz", 36, 1295, false},
                    RadixCase{"FFFFFFFF", 16, -1, false},
                    // 32-bit arithmetic wraps.
                    RadixCase{"100000001", 16, 1, false},
                    // Only the first 32 characters are read: the "2" at position 33 is not a digit
                    // of radix 2, but it is never seen.
                    RadixCase{"000000000000000000000000000000112", 2, 3, false},
                    RadixCase{"10", 1, 0, true}, RadixCase{"10", 37, 0, true}));

TEST(ParseRadixTest, HexToIntIsRadix16) {
  FormatState state;
  EXPECT_EQ(HexToInt("abcd", state), 0xABCD);
  EXPECT_FALSE(state.radix_error);
  EXPECT_EQ(HexToInt("$10", state), 0x10);
  EXPECT_TRUE(state.radix_error);
}

}  // namespace
}  // namespace common
