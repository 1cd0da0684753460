#pragma once
// Menus: item texts in a one-column CellTable and the vertical pick list that runs them
// inside a window the caller opened.
//
// Item texts: a first character 01h marks the item disabled, 02h enabled (neither is
// shown); a tilde marks the next character as the hot key (only the first tilde counts, and
// it is not shown); "/t" splits the item into a left part and a part aligned to the right
// edge of the cell; an item that is empty or begins with a blank is a separator.

#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/cell_table.h"

namespace toolkit {

constexpr char kItemDisabled = '\x01';
constexpr char kItemEnabled = '\x02';

// Results of RunPickList besides an item number.
constexpr uint8_t kPickCancelled = 0;  // Esc, the right button, a click outside the list
constexpr uint8_t kPickLeft = '<';     // 60: Left, or a click on the scroll bar's left arrow
constexpr uint8_t kPickRight = '>';    // 62: Right, or a click on its right arrow

// Stores item index: the 01h marker in front when disabled; with "/t" the part after it is
// cut to the room left of the cell width and aligned to the right edge.
void SetMenuItem(CellTable& table, int index, std::string_view text, bool disabled);
// Length less one for a tilde and less one for a leading 01h or 02h.
int VisibleLength(std::string_view text);
// The largest VisibleLength of items 1..count (count 0: all rows).
int MaxItemWidth(const CellTable& table, int count);
std::string StripTilde(std::string_view text);
// Paints, in the hot-key colour, the window-relative cell where the hot-key character stands
// once text, stripped of its tilde, is written at (x, y).
void PaintHotKey(int x, int y, std::string_view text);

// Runs the list over items 1..count (count 0: all rows; never more than the table has) in
// the current text window. Returns the chosen item number, kPickCancelled, kPickLeft or
// kPickRight. current is the item highlighted first; it receives the chosen item, or the
// highlighted one on Esc, Left, Right and the scroll-bar arrows; the right button and clicks
// outside leave it unchanged. Up and Down skip separators and disabled items; Home, End and
// hot keys reach any item. When no item can be selected, Up and Down leave the bar where it
// is. An empty list returns kPickCancelled at once.
uint8_t RunPickList(CellTable& table, int count, uint8_t& current);

}  // namespace toolkit
