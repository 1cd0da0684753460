#pragma once
// A reader for PC screen fonts (PSF version 1 and 2), the console fonts of Linux, used at
// build time to make the video BIOS's ROM fonts. Every count and offset is checked against
// the data before use; a file that does not hold what its header promises is refused.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace platform {

enum class PsfError { kNone, kBadMagic, kTruncated, kUnsupported };

struct PsfFont {
  int width = 0;                              // pixels
  int height = 0;                             // scan lines per glyph
  int row_bytes = 0;                          // bytes per scan line, (width + 7) / 8
  int count = 0;                              // glyphs
  std::vector<uint8_t> bitmaps;               // count * height * row_bytes
  std::vector<std::pair<char32_t, int>> map;  // code point -> glyph, first mapping wins

  std::span<const uint8_t> Glyph(int index) const;
  // The glyph of a code point; -1 when the font has none.
  int Find(char32_t code_point) const;
};

PsfError ParsePsf(std::span<const uint8_t> data, PsfFont& font);

}  // namespace platform
