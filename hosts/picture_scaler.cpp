/*
 * Works out where a picture lands in a window and fills those pixels, all in integer arithmetic.
 * SourceCoordinate alone decides which source pixel a destination position shows; DestinationRows
 * searches with it and ScalePicture samples with it, so a partial redraw picks the same pixels as
 * a full one.
 */
#include "hosts/picture_scaler.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace hosts {

// The tighter side decides: 1000 x 600 gives 3000 > 2400, so the height rules and the box is 800 x
// 600 at x = 100. An empty window gives the all-zero box.
Box FitFourByThree(int window_w, int window_h) {
  Box b;
  if (window_w <= 0 || window_h <= 0) return b;
  if (int64_t{window_w} * 3 <= int64_t{window_h} * 4) {
    b.w = window_w;
    b.h = std::max(1, static_cast<int>(int64_t{window_w} * 3 / 4));
  } else {
    b.h = window_h;
    b.w = std::max(1, static_cast<int>(int64_t{window_h} * 4 / 3));
  }
  b.x = (window_w - b.w) / 2;
  b.y = (window_h - b.h) / 2;
  return b;
}

int SourceCoordinate(int box_pos, int box_size, int src_size) {
  if (box_size <= 0 || src_size <= 0) return 0;
  // The clamp also keeps the result below src_size, so callers may index with it directly.
  box_pos = std::clamp(box_pos, 0, box_size - 1);
  return static_cast<int>((int64_t{2} * box_pos + 1) * src_size / (int64_t{2} * box_size));
}

void DestinationRows(int first, int last, int src_size, int box_size, int& y_begin, int& y_end) {
  y_begin = box_size;
  y_end = box_size;
  for (int y = 0; y < box_size; ++y) {
    int sy = SourceCoordinate(y, box_size, src_size);
    if (sy >= first && y_begin == box_size) y_begin = y;
    // When shrinking, some source rows are never shown: row 2 of 4 in a box of 2 gives begin = end
    // = 1, an empty range.
    if (sy > last) {
      y_end = y;
      break;
    }
  }
}

void ScalePicture(const platform::GraphicsView& src, uint32_t* dst, int w, int h, int pitch_pixels,
                  int y_begin, int y_end) {
  if (w <= 0 || h <= 0) return;
  y_begin = std::clamp(y_begin, 0, h);
  y_end = y_end < 0 ? h : std::clamp(y_end, y_begin, h);
  if (src.width <= 0 || src.height <= 0 ||
      src.rgb.size() < static_cast<size_t>(src.width) * src.height) {
    for (int y = y_begin; y < y_end; ++y) {
      std::fill(dst + int64_t{y} * pitch_pixels, dst + int64_t{y} * pitch_pixels + w, 0u);
    }
    return;
  }
  std::vector<int> column(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x) column[x] = SourceCoordinate(x, w, src.width);
  int last_row = -1;
  const uint32_t* last_out = nullptr;
  for (int y = y_begin; y < y_end; ++y) {
    int sy = SourceCoordinate(y, h, src.height);
    uint32_t* out = dst + int64_t{y} * pitch_pixels;
    // Enlarging repeats source rows, so the finished line is copied. The start value -1 matches no
    // row, which keeps last_out from being read while null.
    if (sy == last_row) {
      std::memcpy(out, last_out, sizeof(uint32_t) * static_cast<size_t>(w));
      continue;
    }
    const uint32_t* in = &src.rgb[static_cast<size_t>(sy) * src.width];
    for (int x = 0; x < w; ++x) out[x] = in[column[x]];
    last_row = sy;
    last_out = out;
  }
}

}  // namespace hosts
