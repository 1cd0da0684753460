#pragma once
// Framed, optionally shadowed windows on a stack. Opening a window saves every cell it
// covers (and the attributes under its shadow) and makes its interior the console's text
// window; closing the top window puts the cells, the shadowed attributes, the text window,
// the cursor and the text attribute back exactly as they were. Windows close in the reverse
// order of opening.
//
// The records, title copies and area buffers are charged to the program's DOS heap as the
// original records would occupy it; running out of heap ends the program with the
// run-time's heap error.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/system.h"

namespace toolkit {

// Eight characters: top-left corner, top edge, top-right corner, left edge, right edge,
// bottom-left corner, bottom edge, bottom-right corner.
using FrameSet = std::array<char, 8>;
inline constexpr FrameSet kDoubleFrame = {'\xC9', '\xCD', '\xBB', '\xBA',
                                          '\xBA', '\xC8', '\xCD', '\xBC'};  // double lines
inline constexpr FrameSet kSingleFrame = {'\xDA', '\xC4', '\xBF', '\xB3',
                                          '\xB3', '\xC0', '\xC4', '\xD9'};  // single lines
inline constexpr FrameSet kDoubleTopFrame = {'\xD5', '\xCD', '\xB8', '\xB3',
                                             '\xB3', '\xD4', '\xCD', '\xBE'};  // double top/bottom

// Title positions: top edge left, centred, right; the same on the bottom edge.
constexpr int kTitleTopLeft = 1;
constexpr int kTitleTopCentre = 2;
constexpr int kTitleTopRight = 3;
constexpr int kTitleBottomLeft = 4;
constexpr int kTitleBottomCentre = 5;
constexpr int kTitleBottomRight = 6;

// Window kinds (the third and fourth coordinates c, d of OpenWindow; "content" kinds get a
// blank column each side plus the frame):
//   1, 2, 7, 8  x2 = x1 + c + 3, y2 = y1 + d + 1   (1: both scroll bars and close box,
//                                                   2: vertical bar and close box)
//   3, 5, 6     x2 = c, y2 = d                     (5: vertical bar, 6: both bars; + close box)
//   4           x2 = x1 + c, y2 = y1 + d + 3
// Scroll bars and the close box are drawn only when a mouse is present. An unknown kind is
// read as kind 3.
constexpr size_t kMaxTitleLength = 63;

// The console state a window saves: window corners (0-based, row << 8 | column), the
// cursor relative to that window, the text attribute.
struct ScreenState {
  uint16_t wind_min = 0;
  uint16_t wind_max = 0;
  uint8_t cursor_x = 1;
  uint8_t cursor_y = 1;
  uint8_t text_attr = 0;
};
void SaveScreenState(ScreenState& state);
// Sets the window corners, moves the cursor, sets the attribute.
void RestoreScreenState(const ScreenState& state);

// The heap size of one window record: link 4, screen state 7, title pointer 4, two colours,
// shadow save area 185, shadow flag, area pointer 4.
constexpr uint32_t kWindowRecordBytes = 207;

struct WindowRecord {
  ScreenState saved;  // the console before the window opened
  std::string title;  // at most kMaxTitleLength characters
  uint8_t title_color = 0;
  uint8_t frame_color = 0;
  // Bytes 0-79: attributes of the shadow row; 80-129 and 130-179: of the first and second
  // shadow column; 181-184: x1, x2, y1, y2.
  std::array<uint8_t, 185> shadow_save{};
  bool shadow = false;
  int clip_cols = 80, clip_rows = 25;  // the screen the shadow was clipped to
  std::vector<uint8_t> area;           // every cell of the frame's rectangle, rows top down
  rtl::HeapCharge record_charge, title_charge, area_charge;
};

// x1, y1 are the absolute top-left frame cell; x2, y2 follow from kind. The window is drawn in
// the current title and frame colours; its interior becomes the text window, cursor and
// attribute unchanged.
void OpenWindow(int x1, int y1, int c, int d, std::string_view title, const FrameSet& frame,
                int title_pos, int kind, bool shadow);
// SetWindowColors, OpenWindow, then the interior cleared in the text attribute.
void OpenColorWindow(int x1, int y1, int c, int d, std::string_view title, const FrameSet& frame,
                     int title_pos, int kind, uint8_t title_color, uint8_t frame_color,
                     uint8_t text_color, uint8_t shadow_color, bool shadow);
// Closes the top window; nothing when none is open.
void CloseWindow();
void CloseAllWindows();
int WindowCount();
const WindowRecord* TopWindow();  // nullptr when none is open

// Size of the current text window in cells.
int WindowWidth();
int WindowHeight();

}  // namespace toolkit
