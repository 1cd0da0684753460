#pragma once
// Screen files: the text screen and its BIOS state as a small JSON document, read before a
// program starts (the screen its caller left behind) and written when it ends.
//
//   {"mode": 3, "cols": 80, "rows": 25,
//    "cursor": {"col": 1, "row": 1, "start": 6, "end": 7},
//    "bright_backgrounds": true,
//    "text": [one string per row: the cells as Unicode, code page 437 mapping],
//    "attr": [one string per row: two hexadecimal digits per cell]}
//
// Character 0 is U+0000 (written \u0000). Cursor column and row count from 1; start and
// end are the cursor's scan lines as int 10h AH = 01h takes them (bit 5 of start hides it).
// The reader is for outside data: it checks every field and reports the first problem as
// one line instead of failing in any other way.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Machine;

struct ScreenFile {
  int mode = 3;
  int cols = 80;
  int rows = 25;
  int cursor_col = 1;  // 1-based
  int cursor_row = 1;
  int cursor_start = 6;
  int cursor_end = 7;
  bool bright_backgrounds = true;
  std::vector<uint8_t> chars;  // rows * cols code page 437 bytes, row after row
  std::vector<uint8_t> attrs;  // rows * cols attributes

  uint8_t Char(int col, int row) const { return chars[(row - 1) * cols + (col - 1)]; }
  uint8_t Attr(int col, int row) const { return attrs[(row - 1) * cols + (col - 1)]; }
};

// Code page 437 and Unicode. Every byte has a character (0 is U+0000, 1-31 and 127 the PC's
// glyphs, 255 the no-break space); the reverse also takes the C0 controls and DEL as the
// bytes themselves and a few look-alikes that other tables use (Greek beta for 0xE1 ...).
char32_t Cp437ToUnicode(uint8_t ch);
bool UnicodeToCp437(char32_t code_point, uint8_t& ch);
// The UTF-8 form of a code page 437 byte (one to three bytes).
std::string_view Cp437ToUtf8(uint8_t ch);
// Decodes one UTF-8 sequence at the front of text; false on a malformed sequence. On
// success `length` is the number of bytes it took.
bool DecodeUtf8(std::string_view text, char32_t& code_point, size_t& length);
void AppendUtf8(std::string& out, char32_t code_point);

std::string FormatScreenFile(const ScreenFile& screen);
bool ParseScreenFile(std::string_view json, ScreenFile& screen, std::string& error);
bool WriteScreenFile(const std::filesystem::path& path, const ScreenFile& screen,
                     std::string& error);
bool ReadScreenFile(const std::filesystem::path& path, ScreenFile& screen, std::string& error);

// The machine's visible text screen: cells and blink mode from its video output (or text
// memory when it has none), mode, size and cursor from the BIOS data area.
ScreenFile CaptureScreen(Machine& machine);
// Puts a screen into the machine through the BIOS, as a program would: mode set, font for
// the row count, blink switch, cursor shape and position, cells into text memory.
void LoadScreen(Machine& machine, const ScreenFile& screen);

}  // namespace platform
