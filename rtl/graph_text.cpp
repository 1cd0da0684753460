// Text output of the graph library: the text settings, and font 0, the 8 x 8 bitmap font
// of the video BIOS (int 10h AX = 1130h: BH = 3 gives characters 0-127, BH = 4 the upper
// half), each dot drawn as a square of char_size pixels. Stroked fonts join through
// graph_detail::FaceOf.
#include <algorithm>

#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "rtl/graph.h"
#include "rtl/graph_internal.h"

namespace rtl {

using graph_detail::Fail;
using graph_detail::Graph;
using graph_detail::Ready;

namespace {

constexpr uint16_t kMaxCharSize = 10;

platform::FarPtr RomFontHalf(uint8_t which) {
  platform::Regs r;
  r.ax = 0x1130;
  r.bx = static_cast<uint16_t>(which << 8);
  platform::Pc().Int(0x10, r);
  return {r.es, r.bp};
}

// Where a box of w x h pixels starts so that the point (x, y) sits where the
// justification puts it.
int Justify(int at, int size, int how) {
  switch (how) {
    case 1:
      return at - size / 2;
    case 2:
      return at - size + 1;
    default:
      return at;
  }
}

class BitmapFace : public graph_detail::TextFace {
 public:
  int Width(std::string_view text, const TextSettings& s) const override {
    return static_cast<int>(text.size()) * 8 * s.char_size;
  }
  int Height(const TextSettings& s) const override { return 8 * s.char_size; }

  void Draw(int x, int y, std::string_view text, const TextSettings& s) const override {
    const graph_detail::GraphState& g = Graph();
    int size = s.char_size;
    int along = Width(text, s), across = Height(s);
    bool vertical = s.direction == kVertDir;
    // Horizontal justification: right means the text ends at x; vertical: bottom means it
    // ends at y (the same for the rotated box).
    int box_w = vertical ? across : along, box_h = vertical ? along : across;
    int x0 = Justify(x, box_w, static_cast<int>(s.horiz));
    int y0 = Justify(y, box_h, 2 - static_cast<int>(s.vert));
    platform::FarPtr low = RomFontHalf(3), high = RomFontHalf(4);
    platform::Memory& mem = platform::Pc().memory();
    uint8_t color = static_cast<uint8_t>(g.color & graph_detail::MaxColor());
    graph_detail::Painter p(color);
    graph_detail::Clip clip = graph_detail::ClipRect();

    for (size_t i = 0; i < text.size(); ++i) {
      auto ch = static_cast<uint8_t>(text[i]);
      platform::FarPtr table = ch < 128 ? low : high;
      uint32_t glyph = table.Linear() + uint32_t{static_cast<uint8_t>(ch & 0x7F)} * 8;
      for (int row = 0; row < 8; ++row) {
        uint8_t bits = mem.Read8(glyph + static_cast<uint32_t>(row));
        for (int col = 0; col < 8; ++col) {
          if (!(bits & (0x80 >> col))) continue;
          int pos = static_cast<int>(i) * 8 + col;  // dots along the text
          int bx = vertical ? x0 + row * size : x0 + pos * size;
          int by = vertical ? y0 + along - (pos + 1) * size : y0 + row * size;
          for (int dy = 0; dy < size; ++dy) {
            for (int dx = 0; dx < size; ++dx) {
              graph_detail::PlotRelative(p, clip, bx + dx, by + dy);
            }
          }
        }
      }
    }
  }
};

}  // namespace

namespace graph_detail {

const TextFace& FaceOf(uint16_t font) {
  static const BitmapFace bitmap;
  return bitmap;
}

}  // namespace graph_detail

void SetTextStyle(uint16_t font, uint16_t direction, uint16_t char_size) {
  TextSettings& t = Graph().text;
  t.direction = direction == kVertDir ? kVertDir : kHorizDir;
  t.char_size = std::clamp<uint16_t>(char_size, 1, kMaxCharSize);
  if (font != kDefaultFont) {
    Fail(GraphError::kFileNotFound);
    font = kDefaultFont;
  }
  t.font = font;
}

void SetTextJustify(HorizJustify horiz, VertJustify vert) {
  if (static_cast<uint16_t>(horiz) > 2 || static_cast<uint16_t>(vert) > 2) {
    return Fail(GraphError::kError);
  }
  Graph().text.horiz = horiz;
  Graph().text.vert = vert;
}

TextSettings GetTextSettings() {
  return Graph().text;
}

void OutTextXY(int x, int y, std::string_view text) {
  if (!Ready()) return;
  const TextSettings& t = Graph().text;
  graph_detail::FaceOf(t.font).Draw(x, y, text, t);
}

void OutText(std::string_view text) {
  if (!Ready()) return;
  graph_detail::GraphState& g = Graph();
  OutTextXY(g.cp_x, g.cp_y, text);
  if (g.text.direction == kHorizDir && g.text.horiz == HorizJustify::kLeft) {
    g.cp_x += TextWidth(text);
  }
}

int TextWidth(std::string_view text) {
  const TextSettings& t = Graph().text;
  return graph_detail::FaceOf(t.font).Width(text, t);
}

int TextHeight(std::string_view text) {
  const TextSettings& t = Graph().text;
  return graph_detail::FaceOf(t.font).Height(t);
}

}  // namespace rtl
