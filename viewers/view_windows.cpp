#include "viewers/view_windows.h"

#include <algorithm>

#include "toolkit/input.h"

namespace viewers {

namespace {

enum class Axis { kTop, kLeft };

// A scrolling key of the still-image viewer: a negative step moves back towards 0, a
// positive one forward, landing on the far edge once the window would come within margin of
// it.
struct ImageStep {
  uint16_t key;
  Axis axis;
  int32_t step;
  int32_t margin;
};

constexpr ImageStep kImageSteps[] = {
    {toolkit::kKeyUp, Axis::kTop, -8, 0},     {toolkit::kKeyDown, Axis::kTop, 8, 16},
    {toolkit::kKeyPgUp, Axis::kTop, -50, 0},  {toolkit::kKeyPgDn, Axis::kTop, 50, 50},
    {toolkit::kKeyLeft, Axis::kLeft, -20, 0}, {toolkit::kKeyRight, Axis::kLeft, 20, 20},
};

// The one-bit page's row keys.
struct PageStep {
  uint16_t key;
  int32_t step;
};

constexpr PageStep kPageSteps[] = {
    {toolkit::kKeyUp, -8},
    {toolkit::kKeyDown, 8},
    {toolkit::kKeyPgUp, -64},
    {toolkit::kKeyPgDn, 64},
};

}  // namespace

void MoveImageWindow(uint16_t key, uint32_t width, uint32_t height, uint32_t screen_width,
                     uint32_t screen_height, ImageWindow& window) {
  // 64-bit, so that no sum or difference of the 16-bit sizes and 32-bit positions wraps.
  const int64_t w = width, h = height, sw = screen_width, sh = screen_height;
  if (key == toolkit::kKeyHome) {
    window = {};
    return;
  }
  if (key == toolkit::kKeyEnd) {
    window.top = static_cast<int32_t>(h > sh ? h - sh : 0);
    window.left = static_cast<int32_t>(w > sw ? w - sw : 0);
    return;
  }
  for (const ImageStep& s : kImageSteps) {
    if (s.key != key) continue;
    int32_t& position = s.axis == Axis::kTop ? window.top : window.left;
    const int64_t size = s.axis == Axis::kTop ? h : w;
    const int64_t screen = s.axis == Axis::kTop ? sh : sw;
    if (s.step < 0) {
      position = position >= -s.step ? position + s.step : 0;
    } else if (size > screen) {
      position = static_cast<int32_t>(position + screen < size - s.margin ? position + s.step
                                                                          : size - screen);
    }
    return;
  }
}

void MoveBitPageWindow(uint16_t key, int32_t last_row, BitPageWindow& window) {
  if (key == toolkit::kKeyLeft) {
    if (window.column > 0) --window.column;
    return;
  }
  if (key == toolkit::kKeyRight) {
    if (window.column < kBitPageLastColumn) ++window.column;
    return;
  }
  const int64_t bottom = int64_t{last_row} - kBitPageScreenRows;  // the lowest top
  for (const PageStep& s : kPageSteps) {
    if (s.key != key) continue;
    const int64_t moved = int64_t{window.top} + s.step;
    if (s.step < 0) {
      window.top = moved > 0 ? static_cast<int32_t>(moved) : 0;
    } else if (last_row > kBitPageScreenRows) {
      window.top = static_cast<int32_t>(moved < bottom ? moved : bottom);
    }
    return;
  }
}

int BitPageRowsDrawn(int32_t last_row, const BitPageWindow& window) {
  const int64_t rows = int64_t{last_row} - window.top + 1;
  return static_cast<int>(std::clamp<int64_t>(rows, 1, kBitPageScreenRows));
}

}  // namespace viewers
