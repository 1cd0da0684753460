/*
 * Turns integers and reals into text without any shared state. The integer functions work on
 * decimal or hexadecimal digits directly, while FormatReal prints the number once at high
 * precision and then cuts, pads and signs that text.
 */
#include "common/format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace common {

std::string IntToStr(int32_t v) {
  return std::to_string(v);
}

std::string IntToStrZero(int32_t v, int width) {
  const bool negative = v < 0;
  // Negated in 64 bits, because -2147483648 has no positive counterpart in 32.
  std::string digits = std::to_string(negative ? -static_cast<int64_t>(v) : int64_t{v});
  const std::size_t needed = static_cast<std::size_t>(std::max(width, 0));
  // The sign counts towards the width: -7 at width 4 has length 2, so two zeros go in.
  const std::size_t length = digits.size() + (negative ? 1 : 0);
  if (length < needed) digits.insert(0, needed - length, '0');
  return negative ? "-" + digits : digits;
}

char HexDigit(int n) {
  // The mask lets callers such as HexByte pass a whole byte and get its low digit.
  return "0123456789ABCDEF"[n & 0xF];
}

std::string HexByte(uint8_t b) {
  return {HexDigit(b >> 4), HexDigit(b)};
}

std::string HexWord(uint16_t w) {
  return HexByte(static_cast<uint8_t>(w >> 8)) + HexByte(static_cast<uint8_t>(w));
}

std::string FormatReal(double x, int before, int after, char pad_char, char lead_char,
                       SignStyle style) {
  if (!std::isfinite(x)) x = 0.0;
  // |x| to 14 places in one go, so that a rounding carry reaches the integer digits; glibc
  // prints the exact binary value, so the integer part of a large x is exact as well.
  const double magnitude = std::fabs(x);
  char buffer[400];  // the largest double takes 309 digits, a point and 14 decimals
  std::snprintf(buffer, sizeof buffer, "%.14f", magnitude);
  const std::string written = buffer;
  const std::size_t point = written.find('.');
  std::string int_text = written.substr(0, point);
  std::string frac_text = written.substr(point + 1, 13);

  const std::size_t before_width = static_cast<std::size_t>(std::max(before, 0));
  const std::size_t after_width = static_cast<std::size_t>(std::max(after, 0));
  if (int_text.size() < before_width) int_text.insert(0, before_width - int_text.size(), pad_char);
  if (frac_text.size() < after_width) {
    frac_text.append(after_width - frac_text.size(), pad_char);
  } else {
    // Cuts without rounding: 2.999 with two decimals gives "2.99".
    frac_text.resize(after_width);
  }
  std::string text = int_text + "." + frac_text;

  // With '$' in front, -1.5 becomes "$1.5-" and 1.5 becomes "$1.5".
  if (lead_char != '\0' && style != SignStyle::kPlusMinusEnd) {
    style = x < 0 ? SignStyle::kPlusMinusEnd : SignStyle::kNone;
  }
  // Taken from x and not from the digits, so -0.001 cut to "0.00" still gets its minus.
  const char plus_minus = x < 0 ? '-' : x > 0 ? '+' : ' ';
  switch (style) {
    case SignStyle::kMinus:
      text.insert(text.begin(), x < 0 ? '-' : ' ');
      break;
    case SignStyle::kPlusMinus:
      text.insert(text.begin(), plus_minus);
      break;
    case SignStyle::kPlusMinusEnd:
      text.push_back(plus_minus);
      break;
    case SignStyle::kNone:
      break;
  }
  if (lead_char != '\0') text.insert(text.begin(), lead_char);
  return text;
}

}  // namespace common
