#pragma once
// What a display back end may read of the video hardware: the visible text screen with
// its cursor and blink mode, or in a graphics mode the picture as RGB pixels. The video
// device of the machine implements it.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/machine/clock.h"

namespace platform {

constexpr int kMaxTextRows = 60;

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
  // Change marks, 0 when the output keeps none: its ChangeCount() when the view was taken,
  // and per row the count of the latest write into that row's cells.
  uint64_t change_count = 0;
  std::array<uint64_t, kMaxTextRows> row_changes{};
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
  // In a text mode, only character rows [first_row, last_row] into a view that holds the
  // picture already (a blink of the cursor); otherwise as Render.
  virtual void RenderRows(GraphicsView& view, int first_row, int last_row) const { Render(view); }
  // The 8-pixel-wide glyph of a character in the current font: cell_height bytes.
  virtual std::span<const uint8_t> Glyph(uint8_t ch) const = 0;
  // The 16 text colours (or the 256 DAC entries) as 0x00RRGGBB.
  virtual uint32_t TextColor(int index) const = 0;
  // Grows with every change that can alter the picture (video memory, the adapter's
  // registers, DAC and fonts); 0 when the output keeps no count. While it stays the same,
  // the picture changes only by blinking, at NextBlinkNs.
  virtual uint64_t ChangeCount() const { return 0; }
  // The first moment after now_ns at which the blinking cursor or blinking characters
  // change the rendered picture; kNever when nothing blinks.
  virtual int64_t NextBlinkNs(int64_t now_ns) const { return kNever; }
};

}  // namespace platform
