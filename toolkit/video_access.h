#pragma once
// Inside the toolkit: how its modules reach text video memory and the console's window.
// Not for the programs; they use screen.h and windows.h.

#include <cstdint>
#include <span>

#include "rtl/console.h"

namespace toolkit::detail {

// segment:offset with the offset kept to 16 bits, as a real-mode store computes it.
constexpr uint32_t Linear(uint16_t segment, int64_t offset) {
  return uint32_t{segment} * 16 + static_cast<uint16_t>(offset);
}

uint8_t BiosMode();
// The addressing of the window-relative group: B000h in mode 7, else B800h, with the BIOS
// row length (0040:004A).
uint16_t BiosTextSegment();
int BiosRowLength();
// Linear address of the absolute 0-based cell (col, row) in that addressing.
uint32_t BiosCell(int col, int row);

// Cell moves that honour the console's snow check: with it on, every 16-bit cell waits for
// the start of a horizontal retrace and is moved with interrupts off; else one block move.
void StoreCells(uint32_t linear, std::span<const uint8_t> cells);
void LoadCells(uint32_t linear, std::span<uint8_t> cells);
void FillCells(uint32_t linear, uint16_t cell, int count);

// The console's current window as 0-based screen cells.
struct WindowRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right < left ? 0 : right - left + 1; }
  int height() const { return bottom < top ? 0 : bottom - top + 1; }
};
WindowRect CurrentWindow();
void SetCurrentWindow(int left, int top, int right, int bottom);
// The pick list, the message box and the line input start by clearing the window their
// caller opened, in the text attribute; a window that is the whole 80 x 25 screen is kept.
void ClearUnlessFullScreen();

// Empties the window stack (the screen module's start-up).
void ResetWindowStack();

}  // namespace toolkit::detail
