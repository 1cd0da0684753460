#pragma once
// What a display back end may read of the video hardware: the visible text screen with
// its cursor and blink mode, or in a graphics mode the picture as RGB pixels. The video
// device of the machine implements it.

#include <cstdint>
#include <span>
#include <vector>

namespace platform {

struct TextView {
  uint8_t mode = 3;
  int cols = 80;
  int rows = 25;
  std::span<const uint8_t> cells;  // character, attribute; rows of cols * 2 bytes
  int cursor_col = 0;              // 0-based
  int cursor_row = 0;
  uint8_t cursor_start = 6;  // scan lines of the cell
  uint8_t cursor_end = 7;
  bool cursor_visible = true;
  bool blink = false;    // attribute bit 7 blinks (else bright background)
  int cell_height = 16;  // scan lines per character row (font height)
};

struct GraphicsView {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;  // 0x00RRGGBB, width * height
};

class VideoOutput {
 public:
  virtual ~VideoOutput() = default;
  virtual bool IsText() const = 0;
  virtual TextView Text() const = 0;
  virtual void Render(GraphicsView& view) const = 0;
  // The 8-pixel-wide glyph of a character in the current font: cell_height bytes.
  virtual std::span<const uint8_t> Glyph(uint8_t ch) const = 0;
  // The 16 text colours (or the 256 DAC entries) as 0x00RRGGBB.
  virtual uint32_t TextColor(int index) const = 0;
};

}  // namespace platform
