#pragma once
// How a picture of the virtual PC fills a window: every mode is shown at 4:3, as a VGA
// monitor shows 320 x 200, 640 x 480 and text alike, in the largest 4:3 box that fits,
// centred, the rest black. Pixels are scaled here rather than by the graphics driver, so
// that the window shows exactly the same pixels on every renderer: destination pixel
// (x, y) of a box of dw x dh shows source pixel ((2x + 1) sw / 2dw, (2y + 1) sh / 2dh),
// the source pixel under its centre (integer factors simply repeat pixels).

#include <cstdint>

#include "platform/video/video_output.h"

namespace hosts {

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
};

Box FitFourByThree(int window_w, int window_h);

// Scales src into dst (w x h pixels, rows pitch_pixels apart), writing only the
// destination rows [y_begin, y_end) (y_end < 0: to the bottom).
void ScalePicture(const platform::GraphicsView& src, uint32_t* dst, int w, int h, int pitch_pixels,
                  int y_begin = 0, int y_end = -1);

// The destination rows [y_begin, y_end) of a box of box_size that show source rows
// first to last (of src_size).
void DestinationRows(int first, int last, int src_size, int box_size, int& y_begin, int& y_end);

// The source pixel a box position shows, for mapping the mouse (clamped to the picture).
int SourceCoordinate(int box_pos, int box_size, int src_size);

}  // namespace hosts
