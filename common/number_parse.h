#pragma once
// Reading numbers from text: the one number parser of the suite, and input in any radix.
//
// Every number a user types, a command-line argument and a configuration value goes through
// ParseNumber (or StrToInt, which is the same parse with its error position kept):
//   leading blanks (spaces) are skipped, then an optional "+" or "-", then either decimal
//   digits or "$" and hexadecimal digits (either letter case). Any other character, a
//   trailing blank too, an empty text or a value that does not fit gives 0.
// Decimal values must fit a signed 32-bit number (-2147483648..2147483647). Hexadecimal
// digits are a 32-bit pattern: up to $FFFFFFFF fits (and reads as -1), more bits do not; a
// sign negates the pattern in 32-bit arithmetic, so "-$80000000" is -2147483648.
// Fields narrower than 32 bits keep the low bits of the value: Low16, Low8, LowSigned8.

#include <cstdint>
#include <string_view>

namespace common {

// The flags of the last conversions; one per program run, cleared (value-initialised) at
// start-up.
struct FormatState {
  // 1-based position of the character where the last StrToInt stopped, one past the end when
  // the text ended too early; 0 after a valid number.
  uint16_t val_code = 0;
  // Set by ParseRadix when the text held a character that is not a digit of the radix.
  bool radix_error = false;
};

// The signed 32-bit value of s, 0 when s is not a number; state.val_code says where it failed.
int32_t StrToInt(std::string_view s, FormatState& state);
// StrToInt without the error position: the value of s, or 0.
int32_t ParseNumber(std::string_view s);

// The low bits that narrower fields store.
constexpr uint16_t Low16(int32_t v) {
  return static_cast<uint16_t>(v);
}
constexpr uint8_t Low8(int32_t v) {
  return static_cast<uint8_t>(v);
}
constexpr int8_t LowSigned8(int32_t v) {
  return static_cast<int8_t>(static_cast<uint8_t>(v));
}

// The value of the first 32 characters of s read in radix base (2 to 36; digits 0-9 then
// A-Z in either case). The text is read from its last character towards its first; the first
// character that is not a digit of the radix sets state.radix_error and ends the reading, so
// the value is that of the digits to its right. 32-bit arithmetic, wrapping. A base outside
// 2..36 sets radix_error and gives 0.
int32_t ParseRadix(std::string_view s, int base, FormatState& state);
// ParseRadix(s, 16, state).
int32_t HexToInt(std::string_view s, FormatState& state);

}  // namespace common
