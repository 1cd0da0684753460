#pragma once
// Numbers to text: decimals, zero-filled decimals, hexadecimal and fixed-point reals.
//
// Hexadecimal output uses the upper-case letters A-F. Nothing here pads with blanks on its own;
// fixed widths come from PadLeft / PadRight (common/text.h) or from FormatReal's own widths.

#include <cstdint>
#include <string>

namespace common {

// v in decimal, no fill characters.
std::string IntToStr(int32_t v);
// v in decimal, filled with the digit 0 to at least width characters; a longer number is not
// cut. The zeros go between a minus sign and the digits: -7 at width 4 is "-007".
std::string IntToStrZero(int32_t v, int width);

// The hexadecimal digit of the low four bits of n.
char HexDigit(int n);
// Two hexadecimal digits of b; four of w, high byte first.
std::string HexByte(uint8_t b);
std::string HexWord(uint16_t w);

// Where FormatReal puts the sign.
enum class SignStyle : uint8_t {
  kMinus = 0,         // "-" in front when negative, else a blank in front
  kPlusMinus = 1,     // "-" in front when negative, "+" when positive, a blank for 0
  kPlusMinusEnd = 2,  // the characters of kPlusMinus, appended at the end
  kNone = 3,          // no sign
};

// Fixed-point text of x: the integer part of |x| padded on the left with pad_char to before
// characters, a point (always, also when after is 0), then the decimals of |x| cut, never
// rounded, to after characters (padded on the right with pad_char past the 13th), and the sign
// as style says. With a lead_char other than 0 the sign goes to the end for negative x and is
// left out otherwise (unless style already puts it at the end), and lead_char goes in front.
// The decimals are those of x written to 14 places with the 14th dropped, so that a value
// such as 2.999 shows 2.999 and not 2.998999...; a 14-place rounding that carries (2.99...9)
// carries into the integer part. Infinities and NaN are formatted as 0.
std::string FormatReal(double x, int before, int after, char pad_char, char lead_char,
                       SignStyle style);

}  // namespace common
