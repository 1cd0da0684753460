#pragma once
// The run time's console: a current text window on the screen, the cursor relative to it,
// a current text attribute, output that wraps and scrolls inside the window, the key
// reader, and tone and delay calls. Output goes straight into text video memory (B800h,
// or B000h in mode 7) using the BIOS row length; the cursor lives in the BIOS (int 10h
// AH = 02h/03h) so that everything else on the machine sees where it is.
//
// The state is a record of the program run, set up on first use from the BIOS (mode,
// columns, rows, the attribute under the cursor). Programs and the toolkit may read and
// set its fields directly: wind_min and wind_max hold the window corners as 0-based
// column (low byte) and row (high byte), the way a saved screen state stores them.
//
// Coordinates of the calls below are 1-based; GotoXY, WhereX and WhereY count from the
// window's top-left cell, Window takes screen cells.

#include <cstdint>
#include <string_view>

#include "platform/machine/regs.h"

namespace rtl {

// Text modes for TextMode and LastMode; kFont8x8 added to a colour mode selects the 8x8
// font (43 rows on an EGA, 50 on a VGA).
constexpr uint16_t kBW40 = 0;
constexpr uint16_t kCO40 = 1;
constexpr uint16_t kBW80 = 2;
constexpr uint16_t kCO80 = 3;
constexpr uint16_t kMono = 7;
constexpr uint16_t kFont8x8 = 0x100;

struct ConsoleState {
  bool ready = false;          // set up from the BIOS
  uint16_t wind_min = 0;       // window top-left: row << 8 | column, 0-based
  uint16_t wind_max = 0;       // window bottom-right
  uint8_t text_attr = 0x07;    // background << 4 | foreground
  uint8_t norm_attr = 0x07;    // the attribute found under the cursor at start
  uint16_t last_mode = kCO80;  // the text mode in force, as TextMode takes it
  bool check_snow = false;     // wait for horizontal retrace before each cell store
  uint8_t pending_scan = 0;    // scan code ReadKey hands out after the 0 of an extended key
  bool check_break = true;     // Ctrl-Break stops the program at the next key check
  bool break_pending = false;  // set by the int 1Bh handler
  bool stopped_by_break = false;
  platform::FarPtr break_handler;
  platform::FarPtr saved_break_vector;
};

// The run's console state, set up on first use. Setting it up hooks int 1Bh (the BIOS's
// Ctrl-Break call) until the program ends: with check_break on, KeyPressed and ReadKey
// then stop the program with exit code 255, exit procedures running, and
// StoppedByBreak() tells them why.
ConsoleState& Console();
bool StoppedByBreak();
void SetCheckBreak(bool on);

// --- the current text window and the cursor --------------------------------------------
// Ignored unless inside the screen with x1 <= x2 and y1 <= y2.
void Window(int x1, int y1, int x2, int y2);
void GotoXY(int x, int y);  // ignored outside the window
int WhereX();
int WhereY();
int WindowWidth();
int WindowHeight();

// --- output -----------------------------------------------------------------------------
// Writes at the cursor in the text attribute. CR goes to the window's left edge, LF one
// row down, BS one cell left (not past the edge), BEL is ignored; a character at the
// right edge wraps to the next row, and a row below the window scrolls it up.
void Write(std::string_view text);
void WriteChar(char ch);
void WriteLn(std::string_view text = {});
void ClrScr();   // clear the window in the text attribute, cursor to its top-left
void ClrEol();   // clear from the cursor to the window's right edge
void InsLine();  // open a blank row at the cursor row, the rows below move down
void DelLine();  // remove the cursor row, the rows below move up

// --- the text attribute -----------------------------------------------------------------
void TextColor(uint8_t color);       // foreground 0-15, plus 128 for blinking
void TextBackground(uint8_t color);  // background 0-7
uint8_t TextAttr();
void SetTextAttr(uint8_t attr);
void LowVideo();   // clears the bright bit of the foreground
void HighVideo();  // sets it
void NormVideo();  // back to the attribute found at start

// --- text mode --------------------------------------------------------------------------
// Sets the mode through the BIOS (and the 8x8 font for kFont8x8), then makes the whole
// screen the window.
void TextMode(uint16_t mode);
uint16_t LastMode();
int ScreenCols();
int ScreenRows();

bool CheckSnow();
void SetCheckSnow(bool on);

// --- keys -------------------------------------------------------------------------------
// True when a key is waiting (or the second half of an extended key).
bool KeyPressed();
// Waits for a key: its character, or 0 and then, on the next call, the scan code.
char ReadKey();

// --- sound and delay --------------------------------------------------------------------
// Sound starts a tone on the PC speaker (timer counter 2 in square-wave mode, port 61h
// bits 0 and 1 on); NoSound stops it. Delay lets ms milliseconds of emulated time pass.
void Sound(unsigned hz);
void NoSound();
void Delay(unsigned ms);

}  // namespace rtl
