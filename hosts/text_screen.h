#pragma once
// The host side of the text screen, in two halves: TextScreen remembers what the back end
// shows and works out what changed since (damage tracking); a TextBackEnd only writes a
// cell, places the caret and flushes. A terminal, a window or a test buffer is a back end.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/video/video_output.h"

namespace hosts {

// How attributes become colours: the 16 text colours as 0x00RRGGBB, whether bit 7 blinks
// (else it selects a bright background) and whether this is the monochrome adapter's
// attribute set (normal, bright, reverse, underline).
struct TextStyle {
  std::array<uint32_t, 16> colors{};
  bool blink = false;
  bool mono = false;
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct Caret {
  int col = 0;  // 0-based cell
  int row = 0;
  bool visible = false;
  bool block = false;  // else an underline
  friend bool operator==(const Caret&, const Caret&) = default;
};

class TextBackEnd {
 public:
  virtual ~TextBackEnd() = default;
  // The whole surface blank, before a full redraw.
  virtual void Clear() = 0;
  // Colours for the cells that follow.
  virtual void SetStyle(const TextStyle& style) = 0;
  // col, row 0-based; ch a code page 437 byte.
  virtual void WriteCell(int col, int row, uint8_t ch, uint8_t attr) = 0;
  virtual void SetCaret(const Caret& caret) = 0;
  virtual void Flush() = 0;
};

// The 16 colours of a VGA text screen by default.
TextStyle DefaultTextStyle();
// The style and caret a text view asks for.
TextStyle StyleOf(const platform::TextView& view, const platform::VideoOutput& video);
Caret CaretOf(const platform::TextView& view);

class TextScreen {
 public:
  // Brings the back end to `view`: the cells that changed since the last call, every
  // cell after Invalidate() or a change of size or style, then the caret, then a flush.
  // With the view's change marks only the rows written since the last call are compared.
  // Returns the number of cells written.
  int Update(const platform::TextView& view, const TextStyle& style, TextBackEnd& out);
  // Forget what the back end shows (it was cleared, resized or drawn over).
  void Invalidate() { valid_ = false; }

 private:
  bool valid_ = false;
  const uint8_t* cells_at_ = nullptr;  // where the last view's cells lay
  uint64_t seen_ = 0;                  // its change count
  int cols_ = 0;
  int rows_ = 0;
  TextStyle style_;
  Caret caret_;
  std::vector<uint8_t> shown_;  // character, attribute per cell
};

}  // namespace hosts
