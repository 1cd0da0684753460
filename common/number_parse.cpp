/*
 * Turns text into 32-bit integers in two separate ways. ReadNumber scans forwards over blanks,
 * sign and radix mark and yields a value together with an error position; StrToInt stores that
 * position in the caller's FormatState, while ParseNumber drops it. ParseRadix scans backwards
 * with a growing weight and reports trouble through radix_error instead. Both ways get their
 * digits from DigitValue.
 */
#include "common/number_parse.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string_view>

namespace common {
namespace {

constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The value of ch as a digit of any radix up to 36, or -1.
int DigitValue(char ch) {
  if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  const std::size_t at = kDigits.find(ch);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

struct Parse {
  int32_t value;
  std::size_t error_pos;  // 1-based; 0 = valid
};

Parse Failed(std::size_t index) {
  return {0, index + 1};
}

Parse ReadNumber(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  const bool hex = i < s.size() && s[i] == '$';
  if (hex) ++i;
  const int base = hex ? 16 : 10;
  // Largest magnitude that fits: a full 32-bit pattern for hexadecimal, the signed range for
  // decimal (one more on the negative side).
  const uint64_t limit = hex        ? std::numeric_limits<uint32_t>::max()
                         : negative ? uint64_t{1} << 31
                                    : (uint64_t{1} << 31) - 1;
  // Nothing follows the sign or the "$": a lone "-" fails at index 1, so error_pos is 2.
  if (i == s.size()) return Failed(i);
  uint64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    const int digit = DigitValue(s[i]);
    if (digit < 0 || digit >= base) return Failed(i);
    magnitude = magnitude * base + static_cast<uint64_t>(digit);
    // Checking after every digit keeps the 64-bit magnitude from wrapping. Unsigned "2147483648"
    // passes the limit at its tenth digit and gives error_pos 10.
    if (magnitude > limit) return Failed(i);
  }
  uint32_t bits = static_cast<uint32_t>(magnitude);
  // Negating in unsigned arithmetic avoids signed overflow: for -2147483648 the bits are
  // 0x80000000 before and after.
  if (negative) bits = 0u - bits;
  return {static_cast<int32_t>(bits), 0};
}

}  // namespace

int32_t StrToInt(std::string_view s, FormatState& state) {
  const Parse parse = ReadNumber(s);
  state.val_code = static_cast<uint16_t>(
      std::min<std::size_t>(parse.error_pos, std::numeric_limits<uint16_t>::max()));
  return parse.value;
}

int32_t ParseNumber(std::string_view s) {
  return ReadNumber(s).value;
}

int32_t ParseRadix(std::string_view s, int base, FormatState& state) {
  state.radix_error = base < 2 || base > 36;
  if (state.radix_error) return 0;
  const std::string_view text = s.substr(0, 32);
  uint32_t value = 0;
  uint32_t weight = 1;
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    const int digit = DigitValue(*it);
    // In radix 16, "12G4" adds 4, then stops at the G and returns 4.
    if (digit < 0 || digit >= base) {
      state.radix_error = true;
      break;
    }
    value += weight * static_cast<uint32_t>(digit);
    weight *= static_cast<uint32_t>(base);
  }
  return static_cast<int32_t>(value);
}

int32_t HexToInt(std::string_view s, FormatState& state) {
  return ParseRadix(s, 16, state);
}

}  // namespace common
