#pragma once
// The scrolling list: a page of a longer CellTable inside the current window, with a
// highlight bar, push buttons right of a separator, a search field between two rules and,
// for file lists, the current directory below them. One engine serves five families of
// modes that differ in their buttons and in what Enter, Space and F10 do:
//
//   mode     family               buttons (interior row: caption)           line
//   1-7      file requester       2 OK, 4 Cancel                            blank, file columns
//   65-71    directory chooser    2 Ch.dir, 4 OK, 6 Cancel                  blank, file columns
//   129-135  several files        1 Select, 3 Cancel, 5 Ch.Dir, 7 Continue  mark, file columns
//   254      several plain lines  1 Select, 3 Cancel, 7 Continue            mark, line (<= 52)
//   255      one plain line       2 OK, 4 Cancel                            blank, line
//
// (The other modes below 254 count by their two top bits: 0-63, 64-127, 128-253.) In the
// file families bits 0-2 of the mode add the size, date and time columns
// (directory.h). Layout for `rows` visible lines and a width parameter w, window-relative:
// lines 1..rows blank-padded to w + 15 characters from column 1; the separator in column
// w + 16; the buttons at column w + 18; rules of w + 29 characters on rows rows + 1 and
// rows + 3; the search field on row rows + 2; in file families the current directory on row
// rows + 4 and, when rows > 9, the item count on row 10 at column w + 18. The bar covers
// columns 1 to w + 14.
//
// Marks are a table of one-byte cells, one per item, 1 = marked (shown as a small dot);
// the families with marks need one, the others take nullptr.

#include <cstdint>
#include <string_view>

#include "toolkit/cell_table.h"

namespace toolkit {

enum class ListFamily : uint8_t { kFiles, kDirChooser, kMultiFile, kMultiLine, kPlain };
ListFamily FamilyOf(uint8_t mode);
bool IsFileFamily(ListFamily family);

constexpr uint8_t kModeFiles = 0;          // + column bits
constexpr uint8_t kModeDirChooser = 0x40;  // + column bits
constexpr uint8_t kModeMultiFile = 0x80;   // + column bits
constexpr uint8_t kModeMultiLine = 254;
constexpr uint8_t kModePlain = 255;
constexpr uint8_t kColumnSize = 1;
constexpr uint8_t kColumnDate = 2;
constexpr uint8_t kColumnTime = 4;

constexpr char kMarkChar = '\xF9';
constexpr uint16_t kKeyAltC = 346;

// Draws the buttons, the visible lines from item top, the separator, the rules and the file
// families' extras, with the mouse pointer hidden.
void DrawScrollList(const CellTable& items, const CellTable* marks, int top, int count, int w,
                    int rows, uint8_t mode);

// Runs the list in the current window, whose top-left frame cell is (x, y): top and sel
// start at 1, the search text empty, the window cleared and the list drawn. Keys: Up, Down,
// PgUp, PgDn, Home, End, Ctrl-Home, Ctrl-End move; a lower-case letter jumps to the next
// item after top that begins with it (either case); Tab edits the search text and, after
// Enter, brings the next item after top that contains it to the top; Esc ends. Enter ends in
// the chooser and plain families, ends on a plain file in the file families and otherwise
// changes to the directory or drive and lists it with mask (a change DOS refuses leaves the
// list as it was); in the marking families it ends with just the highlighted item marked.
// Space toggles a mark and moves down; F10 ends the marking families; Alt-C changes to the
// highlighted directory in the chooser and lists only directories. With a mouse: the right
// button is Esc, the frame's arrows and close box, the search field, the buttons and a click
// on an item act as their keys. The ending key is left in key; top, sel and count tell the
// item chosen and the list shown at the end.
void RunScrollList(int x, int y, uint16_t& key, CellTable& items, CellTable* marks, int& top,
                   int& sel, std::string_view mask, int& count, int w, int rows, uint8_t mode);

}  // namespace toolkit
