/*
 * Builds new strings by cutting, padding and slicing, and edits in place only when trimming.
 * Signed widths and positions are clamped before they become unsigned sizes.
 */
#include "common/text.h"

#include <algorithm>

namespace common {

std::string Cut(std::string_view s, std::size_t max) {
  return std::string(s.substr(0, max));
}

std::string UpperCase(std::string_view s) {
  std::string result(s);
  for (char& ch : result) {
    // Bytes above 127 fail this test whether char is signed or not.
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return result;
}

std::string FillString(char ch, int n) {
  return std::string(static_cast<std::size_t>(std::max(n, 0)), ch);
}

std::string Spaces(int n) {
  return FillString(' ', n);
}

std::string PadRight(std::string_view s, int n) {
  const std::size_t width = static_cast<std::size_t>(std::max(n, 0));
  std::string result = Cut(s, width);
  result.resize(width, ' ');
  return result;
}

std::string PadLeft(std::string_view s, int n) {
  const std::size_t width = static_cast<std::size_t>(std::max(n, 0));
  std::string text = Cut(s, width);
  // Cut leaves at most width characters, so the subtraction cannot wrap.
  return std::string(width - text.size(), ' ') + text;
}

void TrimRight(std::string& s) {
  const std::size_t keep = s.find_last_not_of(' ');
  s.erase(keep == std::string::npos ? 0 : keep + 1);
}

char LastChar(std::string_view s) {
  return s.empty() ? '\0' : s.back();
}

std::string SubString(std::string_view s, int from, int to) {
  const int first = std::max(from, 1);
  // first is at least 1, so a negative to returns here, before the cast below could make it huge.
  if (to < first || static_cast<std::size_t>(first) > s.size()) return {};
  const std::size_t last = std::min(static_cast<std::size_t>(to), s.size());
  // For "Sonaxis" from 5 to 99, last is 7 and substr(4, 3) gives "xis".
  return std::string(s.substr(first - 1, last - first + 1));
}

std::string TailFrom(std::string_view s, int from) {
  const std::size_t start = static_cast<std::size_t>(std::max(from, 1) - 1);
  if (start >= s.size()) return {};
  return std::string(s.substr(start));
}

}  // namespace common
