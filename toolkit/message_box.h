#pragma once
// The message box: lines of a one-column CellTable shown in the current window, optionally
// with an "  OK  " button that the user must click or answer with a given key.

#include <cstdint>

#include "toolkit/cell_table.h"

namespace toolkit {

// A line whose first character is this is shown centred, without it.
constexpr char kCentreMark = '\xAB';

// Draws lines 1..count of table into the current window (cleared first unless it is the
// whole 80 x 25 screen): each at column 2 of its row in the text attribute, or centred when
// it carries kCentreMark. With key 0 it returns at once, leaving the lines on screen.
// Otherwise it draws the button at (window width - 9, count + 1) and waits until the button
// is clicked or key is pressed; every other key or click beeps. The caller owns the table.
void MessageBox(const CellTable& table, int count, uint16_t key);

// The window column where MessageBox writes a marked line of length (mark included) in the
// current window: centred, but never left of column 1.
int CentredColumn(int length);

}  // namespace toolkit
