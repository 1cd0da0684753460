#pragma once
// The scrolling windows of the still-image viewer (a picture of any size on the 320 x 200
// screen) and of the one-bit page viewer (840-pixel rows on the 640 x 480 screen): where
// each key moves the window. Plain arithmetic, apart from the video memory it is drawn to.

#include <cstdint>

namespace viewers {

// The picture coordinates of the screen's upper-left corner.
struct ImageWindow {
  int32_t top = 0;
  int32_t left = 0;
  bool operator==(const ImageWindow&) const = default;
};

// What a key does to the window over a width x height picture seen on a screen of
// screen_width x screen_height pixels. Backward keys stop at 0; forward keys move only over
// a picture larger than the screen in their direction, and the step that would come within
// a margin of the far edge lands on it instead:
//   Up/Down 8 (margin 16), PgUp/PgDn 50 (margin 50), Left/Right 20 (margin 20);
//   Home the upper-left corner, End the lower-right one (0 where the picture fits).
// Other keys change nothing.
void MoveImageWindow(uint16_t key, uint32_t width, uint32_t height, uint32_t screen_width,
                     uint32_t screen_height, ImageWindow& window);

constexpr int kBitPageScreenRows = 480;
constexpr int kBitPageScreenBytes = 80;  // bytes of a row on screen
constexpr int kBitPageLastColumn = 25;   // the last first byte: bytes 25 to 104 on screen

// The page row on the screen's first row and the byte of the row in its first column.
struct BitPageWindow {
  int32_t top = 0;
  int32_t column = 0;
  bool operator==(const BitPageWindow&) const = default;
};

// What a key does, for a page whose last drawn row is last_row:
//   Up/Down 8 rows, PgUp/PgDn 64 rows: back to 0 at the least; forward only when last_row >
//   480, and never past last_row - 480;
//   Left/Right one byte, between 0 and 25. Other keys change nothing.
void MoveBitPageWindow(uint16_t key, int32_t last_row, BitPageWindow& window);

// How many screen rows a draw fills: from the top row while the row is on the screen and
// not past last_row, but always at least the first.
int BitPageRowsDrawn(int32_t last_row, const BitPageWindow& window);

}  // namespace viewers
