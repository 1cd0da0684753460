#pragma once
// Writes small stroked-font files for tests: a 128-byte header, the block's fields, the
// offset and width tables and each glyph's strokes with its end command.

#include <cstdint>
#include <string>
#include <vector>

namespace rtl::test {

struct TestStroke {
  bool line;  // false: a move
  int x, y;
};
struct TestGlyph {
  int width;
  std::vector<TestStroke> strokes;
};

inline std::string StrokedFontFile(uint8_t first, int capital_height,
                                   const std::vector<TestGlyph>& glyphs) {
  std::string strokes;
  std::vector<size_t> offsets;
  for (const TestGlyph& g : glyphs) {
    offsets.push_back(strokes.size());
    for (const TestStroke& s : g.strokes) {
      strokes += static_cast<char>((s.x & 0x7F) | 0x80);
      strokes += static_cast<char>((s.y & 0x7F) | (s.line ? 0x80 : 0));
    }
    strokes += std::string(2, '\0');
  }
  size_t n = glyphs.size();
  size_t area = 16 + 3 * n;
  std::string block(area, '\0');
  block[0] = '+';
  block[1] = static_cast<char>(n);
  block[4] = static_cast<char>(first);
  block[5] = static_cast<char>(area & 0xFF);
  block[6] = static_cast<char>(area >> 8);
  block[8] = static_cast<char>(capital_height);
  block[10] = static_cast<char>(-capital_height / 4);
  for (size_t i = 0; i < n; ++i) {
    block[16 + 2 * i] = static_cast<char>(offsets[i] & 0xFF);
    block[17 + 2 * i] = static_cast<char>(offsets[i] >> 8);
    block[16 + 2 * n + i] = static_cast<char>(glyphs[i].width);
  }
  return std::string(128, 'h') + block + strokes;
}

// "A" a post from the baseline to the capitals' top, "B" a stroke along the baseline: capital
// height 20, widths 10 and 12.
inline std::string PostAndFloorFont() {
  return StrokedFontFile(
      'A', 20, {{10, {{false, 0, 0}, {true, 0, 20}}}, {12, {{false, 0, 0}, {true, 10, 0}}}});
}

}  // namespace rtl::test
