// Text output of the graph library: the text settings; font 0, the 8 x 8 bitmap font of
// the video BIOS (int 10h AX = 1130h: BH = 3 gives characters 0-127, BH = 4 the upper
// half), each dot drawn as a square of char_size pixels; and the stroked fonts 1 to 10,
// read from NAME.CHR in the graphics path the first time they are selected and kept for
// the rest of the run (rtl/graph_text_font.h has the file's layout).
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "rtl/graph.h"
#include "rtl/graph_internal.h"
#include "rtl/graph_text_font.h"
#include "rtl/system.h"
#include "rtl/system_files.h"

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

// A stroked font. Char size n makes the capitals n x 7 pixels tall (1 gives 7, 10 gives 70):
// every coordinate is scaled by 7n / capital height, from the start of the text, so that
// rounding does not add up along it. The pen stands on the baseline; bottom justification
// puts the baseline at the point, top puts the capitals' top there. Lines are drawn in the
// colour and line style.
class StrokedFace : public graph_detail::TextFace {
 public:
  explicit StrokedFace(StrokedFont font) : font_(std::move(font)) {}

  int Width(std::string_view text, const TextSettings& s) const override {
    return Scale(Units(text), s);
  }
  int Height(const TextSettings& s) const override { return Scale(font_.CapitalHeight(), s); }

  void Draw(int x, int y, std::string_view text, const TextSettings& s) const override {
    int along = Width(text, s), across = Height(s);
    bool vertical = s.direction == kVertDir;
    auto horiz = static_cast<int>(s.horiz), vert = static_cast<int>(s.vert);
    // The pen's start on the baseline: horizontally the text runs right from (bx, by),
    // vertically up from it with the capitals to the left of the baseline.
    int bx = 0, by = 0;
    if (vertical) {
      bx = x + across - across * horiz / 2;
      by = y + along * vert / 2;
    } else {
      bx = x - along * horiz / 2;
      by = y + across * vert / 2;
    }
    graph_detail::Painter p(
        static_cast<uint8_t>(graph_detail::Graph().color & graph_detail::MaxColor()));
    graph_detail::Clip clip = graph_detail::ClipRect();
    int pen = 0;  // font units along the text
    for (char c : text) {
      int index = font_.IndexOf(static_cast<uint8_t>(c));
      if (index < 0) continue;
      // A line before any move starts at the character's origin.
      int last_x = vertical ? bx : bx + Scale(pen, s);
      int last_y = vertical ? by - Scale(pen, s) : by;
      font_.WalkStrokes(index, [&](StrokeKind kind, int ux, int uy) {
        int along_px = Scale(pen + ux, s), up_px = Scale(uy, s);
        int sx = vertical ? bx - up_px : bx + along_px;
        int sy = vertical ? by - along_px : by - up_px;
        if (kind == StrokeKind::kLine) graph_detail::DrawLine(p, clip, last_x, last_y, sx, sy);
        last_x = sx;
        last_y = sy;
      });
      pen += font_.Advance(index);
    }
  }

 private:
  int Units(std::string_view text) const {
    int units = 0;
    for (char c : text) {
      int index = font_.IndexOf(static_cast<uint8_t>(c));
      if (index >= 0) units += font_.Advance(index);
    }
    return units;
  }
  int Scale(int units, const TextSettings& s) const {
    int cap = std::max(1, font_.CapitalHeight());
    int num = units * kCapitalPixelsPerSize * s.char_size;
    // Rounded to the nearest pixel, halves away from zero.
    return (num >= 0 ? num + cap / 2 : num - cap / 2) / cap;
  }

  static constexpr int kCapitalPixelsPerSize = 7;
  StrokedFont font_;
};

// The file names of fonts 1 to 10.
constexpr const char* kFontNames[] = {"TRIP", "LITT", "SANS", "GOTH", "SCRI",
                                      "SIMP", "TSCR", "LCOM", "EURO", "BOLD"};
constexpr uint16_t kLastFont = std::size(kFontNames);

// The stroked fonts loaded in this run, by number; each holds a heap charge for its block.
struct LoadedFonts {
  std::unique_ptr<StrokedFace> faces[kLastFont + 1];
  HeapCharge charges[kLastFont + 1];
};
LoadedFonts& Fonts() {
  return platform::RunState<LoadedFonts>();
}

// Reads font `number` from the graphics path without stopping the program.
GraphError LoadFont(uint16_t number) {
  LoadedFonts& fonts = Fonts();
  if (fonts.faces[number]) return GraphError::kOk;
  if (IoPending()) return GraphError::kIoError;
  std::vector<uint8_t> bytes;
  GraphError result = graph_detail::ReadGraphFile(
      GraphPath(), std::string(kFontNames[number - 1]) + ".CHR",
      kFontHeaderBytes + kMaxFontBlockBytes, GraphError::kInvalidFont, bytes);
  if (result != GraphError::kOk) return result;

  StrokedFont font;
  font.Assign(bytes);
  std::optional<HeapCharge> charge = TryChargeMem(static_cast<uint32_t>(font.block().size()));
  if (!charge) return GraphError::kNoMemory;
  fonts.charges[number] = std::move(*charge);
  fonts.faces[number] = std::make_unique<StrokedFace>(std::move(font));
  return GraphError::kOk;
}

}  // namespace

namespace graph_detail {

const TextFace& FaceOf(uint16_t font) {
  static const BitmapFace bitmap;
  if (font >= 1 && font <= kLastFont && Fonts().faces[font]) return *Fonts().faces[font];
  return bitmap;
}

}  // namespace graph_detail

void SetTextStyle(uint16_t font, uint16_t direction, uint16_t char_size) {
  TextSettings& t = Graph().text;
  t.direction = direction == kVertDir ? kVertDir : kHorizDir;
  t.char_size = std::clamp<uint16_t>(char_size, 1, kMaxCharSize);
  if (font > kLastFont) {
    Fail(GraphError::kInvalidFont);
    font = kDefaultFont;
  } else if (font != kDefaultFont) {
    GraphError loaded = LoadFont(font);
    if (loaded != GraphError::kOk) {
      Fail(loaded);
      font = kDefaultFont;
    }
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
