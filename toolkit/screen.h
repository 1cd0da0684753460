#pragma once
// The drawing layer of the text-mode toolkit: the toolkit's colour set, the screen size,
// direct writes into text video memory, attribute painting, window-relative writes with
// clipping, saved rectangles, boxes, the title bar, the cursor shape and fonts.
//
// Coordinates are 1-based (column x, row y). "Absolute" means (1,1) is the screen's top-left
// cell; "window-relative" means (1,1) is the top-left cell of the console's current text
// window (rtl/console.h), whose corners, cursor and attribute the toolkit reads and sets.
//
// Three ways of addressing video memory are used, each where the operation needs it:
//   - PutString, PutStringAttr, PutChars, ClearScreenFast: 80 columns (160 bytes a row) at
//     VideoSegment, whatever the mode;
//   - PaintAttr, ReadCell, SaveRect, RestoreRect: the mode's row length (ScreenColumns) at
//     VideoSegment;
//   - FastWrite, FastFill, FillWindow, SaveWindow, RestoreWindow (and the windows built on
//     them): the BIOS row length (0040:004A) at B000h in mode 7, else B800h. These honour the
//     console's snow check (a store waits for the start of a horizontal retrace).
// Offsets wrap inside the 64 KB segment as a real-mode store does; with no text memory
// (VideoSegment 0) the writes of the first two groups do nothing.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/regs.h"

namespace toolkit {

// The toolkit's colour set; everything 0 until set. The window interior's attribute is the
// console's text attribute (rtl::TextAttr).
struct ColorSet {
  uint8_t title_color = 0;          // window titles
  uint8_t frame_color = 0;          // frames, scroll bars, close box
  uint8_t shadow_color = 0;         // painted over the cells under a window's shadow
  uint8_t bar_color = 0;            // highlight bar of pick lists and scrolling lists
  uint8_t hot_key_color = 0;        // hot-key letter of items and buttons
  uint8_t disabled_color = 0;       // disabled pick-list items
  uint8_t button_color = 0;         // push-button face
  uint8_t button_shadow_color = 0;  // foreground of the push-button shadow characters
};
ColorSet& Colors();

// --- start-up and screen size ---------------------------------------------------------
// The module's start-up: empty window stack, remembered cursor shape 0607h, and the screen
// size measured with GetScreenSize into ScreenRows / ScreenCols. Runs on first use of the
// module when the program did not call it.
void InitScreen();
// Int 10h AX = 1130h (BH = 0, DL preset to 24): rows = DL + 1; int 10h AH = 0Fh: cols = AH.
void GetScreenSize(int& rows, int& cols);
int ScreenRows();
int ScreenCols();

// Video memory segment by the BIOS mode (0040:0049): B800h for 0-6, 54h, 55h; B000h for 7,
// 56h, 57h; A000h for 0Dh-13h, 58h, 59h, 5Eh; 0 (no text memory) for the rest.
uint16_t VideoSegment();
// Row length in columns by the BIOS mode: 40, 132, 100, 0 (no text rows) or 80.
int ScreenColumns();

// --- colours ----------------------------------------------------------------------------
// Int 10h AX = 1A00h: AL = 1Ah and an active display code of 7 or 8.
bool IsVga();
// On a VGA, int 10h AX = 1003h BL = 0: attribute bit 7 selects 16 backgrounds, no blink.
void EnableBrightBackgrounds();
// Packed groups, each left unchanged when 0: window colours = title << 24 | frame << 16 |
// text << 8 | shadow; list colours = bar << 16 | hot key << 8 | disabled; button colours =
// button << 8 | button shadow.
void SetColors(uint32_t window_colors, uint32_t list_colors, uint16_t button_colors);
// Without a VGA each of these three stores its values with bit 7 cleared.
void SetWindowColors(uint8_t title, uint8_t frame, uint8_t text, uint8_t shadow);
void SetListColors(uint8_t bar, uint8_t hot_key, uint8_t disabled);
void SetButtonColors(uint8_t button, uint8_t button_shadow);
// Text attribute := foreground + 16 x background (background cut to 0-7 without a VGA).
void SetTextColor(uint8_t background, uint8_t foreground);

// --- direct writes: absolute, 80 columns, no clipping ------------------------------------
void PutString(int x, int y, std::string_view s);  // in the current text attribute
// On a monochrome screen (B000h) the attribute is first made visible: a foreground above 7
// becomes 0, any other becomes 15; the background is kept.
void PutStringAttr(int x, int y, std::string_view s, uint8_t attr);
void PutChars(int x, int y, std::string_view s);  // characters only, attributes stay
// Character 0 in the text attribute into the first WindowWidth x WindowHeight cells of
// video memory.
void ClearScreenFast();

// --- attribute painting: the mode's row length ------------------------------------------
// count cells from (x, y) get foreground + 16 x background; the run never passes column 80.
void PaintAttr(int x, int y, uint8_t background, uint8_t foreground, int count, bool relative);
void ReadCell(int x, int y, uint8_t& ch, uint8_t& attr, bool relative);

// --- window-relative writes with clipping -----------------------------------------------
// Nothing is written when (x, y) lies outside the current window; the text is cut at its
// right edge and never wraps.
void FastWrite(int x, int y, std::string_view s, uint8_t attr);
void FastFill(int x, int y, int count, char ch, uint8_t attr);
void FillWindow(char ch, uint8_t attr);
// All cells of the current window, row by row, to or from a buffer of WindowBufferSize
// bytes. RestoreWindow takes no more than the buffer holds.
uint32_t WindowBufferSize();
void SaveWindow(std::vector<uint8_t>& buffer);
void RestoreWindow(std::span<const uint8_t> buffer);
// The console cursor to window-relative (x, y), then s through the console (wrapping and
// scrolling apply).
void WriteAt(int x, int y, std::string_view s);

// --- rectangles: absolute, the mode's row length ----------------------------------------
// buffer := width byte, height byte, then the cells row by row.
void SaveRect(int x1, int y1, int x2, int y2, std::vector<uint8_t>& buffer);
// Puts such a buffer back with its top-left cell at (x, y); a short buffer restores only
// the cells it holds.
void RestoreRect(int x, int y, std::span<const uint8_t> buffer);

// --- boxes and the title line -----------------------------------------------------------
constexpr int kBoxStyleCount = 10;  // 1 single ... 10 full block
// Sets the text attribute with SetTextColor (it stays set) and draws the box through
// WriteAt in window-relative coordinates. An unknown style draws nothing.
void DrawBox(int x1, int y1, int x2, int y2, int style, uint8_t background, uint8_t foreground);
// The top screen line: 80 blanks in 1Fh, the marks " \x16 " at column 1 and " \x1F " at 78
// (F0h on a VGA, else 70h), text centred on column 40 in 1Eh.
void DrawTitleBar(std::string_view text);
// The installer's desktop: the screen cleared in 07h, filled with B2h in 3Fh, text
// attribute 70h, rows 1 and 25 cleared, cursor hidden.
void DrawDesktop();

// --- cursor and fonts -------------------------------------------------------------------
constexpr uint16_t kCursorHidden = 0x1312;
constexpr uint16_t kCursorUnderline = 0x0607;
constexpr uint16_t kCursorBlock = 0x0012;
constexpr uint16_t kCursorPrevious = 0xFFFF;  // the shape the previous call found
// Remembers the present shape (int 10h AH = 03h), then sets shape (AH = 01h);
// kCursorPrevious sets the shape remembered by the previous call.
void SetCursorShape(uint16_t shape);
// Int 10h AH = 11h, AL = function, BL = 0: 11h the 8x14 font, 12h the 8x8 font.
constexpr uint8_t kRomFont8x14 = 0x11;
constexpr uint8_t kRomFont8x8 = 0x12;
void LoadRomFont(uint8_t function);
// Int 10h AX = 1100h with the glyph rows at table (ES:BP).
void LoadUserFont(uint8_t block, uint8_t first_char, uint8_t bytes_per_char, uint16_t count,
                  platform::FarPtr table);
// The same for glyph rows held by the caller: they are staged in a heap block for the call.
// Does nothing when the heap has no room for them.
void LoadUserFont(uint8_t block, uint8_t first_char, uint8_t bytes_per_char, uint16_t count,
                  std::span<const uint8_t> table);

}  // namespace toolkit
