#pragma once
// The engine's own stroked-font text, used by the about screen for its headings: it reads
// the graph library's font files (rtl/graph_text_font.h) itself, scales their strokes by
// integer ratios made from a wanted capital height and the screen's aspect ratio, and
// thickens text by drawing it again shifted one pixel down and right `depth` times. Lines
// go through the graph library's MoveTo and LineTo, in its colour and line style.
//
// Fonts by number, NAME.CHR in the font directory (a number outside 1..28 counts as 1):
//    1 TRIP   2 LITT   3 SANS   4 GOTH   5 SCRI   6 SIMP   7 TSCR   8 LCOM   9 EURO
//   10 BOLD  11 HCIT  12 HMED  13 HBLD  14 HCUR  15 HGOT  16 HGRK  17 HITA  18 HRM1
//   19 HRM2  20 HRM3  21 H201  22 H202  23 H203  24 H204  25 H205  26 H206  27 H207
//   28 H208
// The file is read under the run time's I/O checking, so a missing font stops the program
// with the I/O error; its block (the file after the 128-byte header) is charged to the DOS
// heap and stays until another number is selected.
//
// Also here: the about screen's two small drawing operations, FillArea and FramedBar.

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/graph.h"
#include "rtl/graph_text_font.h"
#include "rtl/system.h"

namespace viewers {

constexpr int kStrokedFontCount = 28;

// A scale factor as an integer ratio: one decimal place below 25, whole numbers above.
struct Ratio {
  int16_t n = 0;
  int16_t d = 1;
  bool operator==(const Ratio&) const = default;
};
Ratio ToRatio(double v);

struct StrokedTextState {
  int font_number = 0;  // 0: none loaded
  rtl::StrokedFont font;
  rtl::HeapCharge block;
  int vertical_alignment = 2;  // kept as set at start-up; the drawing always uses the baseline
  uint8_t depth = 0;           // extra copies, each one pixel further down and right
  Ratio xx{10, 10}, xy{0, 10}, yx{0, 10}, yy{-10, 10};
};
StrokedTextState& StrokedText();
// No font loaded, vertical alignment 2, depth 0.
void ResetStrokedText();

// The directory (a backslash appended when it is not empty and does not end in one) +
// the font's name + ".CHR".
std::string StrokedFontFileName(int number, std::string_view dir);

// Loads the font unless its number is the one loaded (the old block is freed first), then
// sets the ratios for capitals size_y pixels tall, widths scaled by size_x in the same way
// and corrected by the aspect ratio, and the depth. A file longer than its header and one
// 65535-byte block is refused: no font is loaded and text draws nothing.
void SelectStrokedFont(int number, double size_x, double size_y, std::string_view dir,
                       uint8_t depth);
// Draws text with its baseline starting at (x, y) in colour, depth + 1 times; characters the
// font does not hold are skipped without moving. The graph position is the same afterwards.
void DrawStrokedText(int16_t x, int16_t y, std::string_view text, int number, double size_x,
                     double size_y, std::string_view dir, uint8_t depth, uint8_t color);

// Flood-fills from (x, y) in the pattern and colour up to the border colour.
void FillArea(int x, int y, rtl::FillPattern pattern, uint8_t fill_color, uint8_t border_color);
// A solid bar in fill_color without outline, and a rectangle on its corners in frame_color.
void FramedBar(int x1, int y1, int x2, int y2, uint8_t fill_color, uint8_t frame_color);

}  // namespace viewers
