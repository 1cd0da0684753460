/*
 * Holds a stroked font's block and answers lookups through bounds-checked reads, so an empty font
 * has no characters.
 */
#include "rtl/graph_text_font.h"

namespace rtl {

bool StrokedFont::Assign(std::span<const uint8_t> file) {
  block_.clear();
  if (file.size() > kFontHeaderBytes + kMaxFontBlockBytes) return false;
  if (file.size() > kFontHeaderBytes) block_.assign(file.begin() + kFontHeaderBytes, file.end());
  return true;
}

int StrokedFont::IndexOf(uint8_t ch) const {
  if (ch < FirstChar()) return -1;
  int index = ch - FirstChar();
  return index < Count() ? index : -1;
}

int StrokedFont::Advance(int index) const {
  // The widths follow the 2-byte stroke offsets: with 3 characters they start at 22.
  return Byte(16 + 2 * static_cast<size_t>(Count()) + static_cast<size_t>(index));
}

}  // namespace rtl
