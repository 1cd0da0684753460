/*
 * Draws text in stroked fonts at a wanted size and thickness, and fills or frames areas. A draw
 * call first selects the font, which reads its file only when the number changes and turns the
 * size into four integer ratios. Each character's strokes then pass through those ratios into
 * graph library moves and lines. Font, ratios and depth sit in one shared state, so selection has
 * to come before drawing.
 */
#include "viewers/stroked_text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/machine/run.h"
#include "rtl/system_files.h"
#include "viewers/file_bytes.h"

namespace viewers {

namespace {

// The order is the numbering: entry i belongs to font number i + 1.
constexpr const char* kFontNames[kStrokedFontCount] = {
    "TRIP", "LITT", "SANS", "GOTH", "SCRI", "SIMP", "TSCR", "LCOM", "EURO", "BOLD",
    "HCIT", "HMED", "HBLD", "HCUR", "HGOT", "HGRK", "HITA", "HRM1", "HRM2", "HRM3",
    "H201", "H202", "H203", "H204", "H205", "H206", "H207", "H208",
};

int FontNumber(int number) {
  return number >= 1 && number <= kStrokedFontCount ? number : 1;
}

// A 16-bit product divided by the ratio, truncating towards zero.
int Apply(int v, Ratio r) {
  // The product is cut to 16 bits before the division, so v * n has to stay within -32768..32767.
  // With 24/10, 13 gives 312 / 10 = 31.
  auto product = static_cast<int16_t>(v * r.n);
  return product / r.d;
}

int ScaleX(int x, int y, const StrokedTextState& s) {
  return Apply(y, s.xy) + Apply(x, s.xx);
}
int ScaleY(int x, int y, const StrokedTextState& s) {
  return Apply(y, s.yy) + Apply(x, s.yx);
}

void LoadFont(int number, std::string_view dir) {
  StrokedTextState& s = StrokedText();
  // The old font and its heap block go before the file is read, and the number is set last. A load
  // that returns early thus leaves number 0, and the next selection tries again.
  s.font = rtl::StrokedFont();
  s.block.Reset();
  s.font_number = 0;

  rtl::File file(StrokedFontFileName(number, dir));
  file.Reset();
  std::vector<uint8_t> bytes;
  if (!rtl::IoPending()) ReadWholeFile(file, bytes);
  if (!rtl::IoPending()) file.Close();
  if (rtl::IoPending()) return;  // only when the caller turned the checking off

  rtl::StrokedFont font;
  if (!font.Assign(bytes)) return;
  s.block = rtl::ChargeMem(static_cast<uint32_t>(font.block().size()));
  s.font = std::move(font);
  s.font_number = number;
}

// Draws the text from the graph position; the position ends past its last character.
void DrawStrokedString(std::string_view text) {
  const StrokedTextState& s = StrokedText();
  int px = rtl::GetX(), py = rtl::GetY();
  for (char c : text) {
    int index = s.font.IndexOf(static_cast<uint8_t>(c));
    if (index < 0) continue;
    s.font.WalkStrokes(index, [&](rtl::StrokeKind kind, int x, int y) {
      // Points are scaled from the character's origin, not from the previous point, so truncation
      // does not add up along a stroke.
      int to_x = px + ScaleX(x, y, s), to_y = py + ScaleY(x, y, s);
      if (kind == rtl::StrokeKind::kMove) {
        rtl::MoveTo(to_x, to_y);
      } else {
        rtl::LineTo(to_x, to_y);
      }
    });
    int width = s.font.Advance(index);
    px += ScaleX(width, 0, s);
    py += ScaleY(width, 0, s);
  }
  rtl::MoveTo(px, py);
}

}  // namespace

// Halves round away from zero: 1.25 gives 13/10, while 30.4 gives 30/1. The negated comparison
// below also catches NaN, which becomes -32768.
Ratio ToRatio(double v) {
  int16_t d = std::fabs(v) < 25 ? 10 : 1;
  double n = std::round(v * d);
  // Factors beyond the 16-bit range (a font with a capital height of 0) are held at its ends.
  if (!(n >= INT16_MIN)) n = INT16_MIN;
  if (n > INT16_MAX) n = INT16_MAX;
  return {static_cast<int16_t>(n), d};
}

StrokedTextState& StrokedText() {
  return platform::RunState<StrokedTextState>();
}

// The ratios keep their values here; SelectStrokedFont sets all four before text is drawn.
void ResetStrokedText() {
  StrokedTextState& s = StrokedText();
  s.font = rtl::StrokedFont();
  s.block.Reset();
  s.font_number = 0;
  s.vertical_alignment = 2;
  s.depth = 0;
}

std::string StrokedFontFileName(int number, std::string_view dir) {
  std::string name(dir);
  if (!name.empty() && name.back() != '\\') name += '\\';
  return name + kFontNames[FontNumber(number) - 1] + ".CHR";
}

void SelectStrokedFont(int number, double size_x, double size_y, std::string_view dir,
                       uint8_t depth) {
  number = FontNumber(number);
  StrokedTextState& s = StrokedText();
  // Only the number is compared, so a different dir alone does not reload the font.
  if (number != s.font_number) LoadFont(number, dir);

  // At least 1, so the divisions below never divide by zero.
  double cap = std::max(1, s.font.CapitalHeight());
  double fx = size_x / cap, fy = size_y / cap;
  uint16_t xasp = 0, yasp = 0;
  rtl::GetAspectRatio(xasp, yasp);
  double k = xasp == 0 ? 1.0 : static_cast<double>(yasp) / xasp;
  s.xx = ToRatio(fx * k);
  s.xy = ToRatio(0);
  s.yx = ToRatio(0);
  // Negative because font heights grow upwards and screen rows downwards.
  s.yy = ToRatio(-fy);
  s.depth = depth;
}

void DrawStrokedText(int16_t x, int16_t y, std::string_view text, int number, double size_x,
                     double size_y, std::string_view dir, uint8_t depth, uint8_t color) {
  // The colour stays set afterwards, unlike the graph position.
  rtl::SetColor(color);
  SelectStrokedFont(number, size_x, size_y, dir, depth);
  int saved_x = rtl::GetX(), saved_y = rtl::GetY();
  for (int i = 0; i <= StrokedText().depth; ++i) {
    rtl::MoveTo(x + i, y + i);
    DrawStrokedString(text);
  }
  rtl::MoveTo(saved_x, saved_y);
}

void FillArea(int x, int y, rtl::FillPattern pattern, uint8_t fill_color, uint8_t border_color) {
  rtl::SetFillStyle(pattern, fill_color);
  rtl::FloodFill(x, y, border_color);
}

void FramedBar(int x1, int y1, int x2, int y2, uint8_t fill_color, uint8_t frame_color) {
  rtl::SetFillStyle(rtl::FillPattern::kSolid, fill_color);
  rtl::Bar(x1, y1, x2, y2);
  rtl::SetColor(frame_color);
  // Drawn after the bar, which would otherwise cover the frame.
  rtl::Rectangle(x1, y1, x2, y2);
}

}  // namespace viewers
