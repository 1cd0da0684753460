#pragma once
// The three dialogs built on the scrolling list, each in a window of kind 5 of its own:
// choosing one line, choosing a file (walking directories and drives of the DOS drives),
// and the installer's choice of several lines.

#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/cell_table.h"
#include "toolkit/windows.h"

namespace toolkit {

// Chooses one of items 1..count (count 0: all rows) in a list of `rows` lines (0: 8). With
// w = TableWidth(items) - 12 the window spans (x, y)-(x + w + 30, y + rows + 3), title
// centred on its top edge. Returns the chosen line, or "" when key came back Esc.
std::string PickFromList(CellTable& items, int x, int y, int rows, int count,
                         std::string_view title, const FrameSet& frame, bool shadow, uint16_t& key);

// Chooses a file of the current directory and whatever directories and drives the user walks
// to, in a list of mode 1-7 or 65-71 (the column bits give w 10, 23 or 34 for size, date or
// time, the highest winning). mask lists extensions ("PIC", "GIF PCX"), "*" or "*.*" every
// file, "<DIR>" directories only; the window (x, y)-(x + w + 30, y + 13) is titled
// " " + mask + " ". Returns the current directory with a backslash and the chosen name, or ""
// after Esc. Every drive's current directory and the current drive are put back.
std::string FileRequester(std::string_view mask, int x, int y, const FrameSet& frame, bool shadow,
                          uint8_t mode, uint16_t& key);

// The installer's choice of several lines: a list of 8 lines in mode 254 in the window
// (x, y)-(x + TableWidth(items) + 18, y + 11). Copies every marked item, in item order, into
// rows 1, 2, ... of chosen (as many as it holds) and sets chosen_count to the number copied.
void MultiSelect(CellTable& items, CellTable& chosen, int& chosen_count, std::string_view title,
                 int x, int y, const FrameSet& frame, bool shadow, uint16_t& key);

}  // namespace toolkit
