/*
 * Runs a windowed text console on the emulated PC: cells are written straight to video memory,
 * while mode, cursor and keys go through BIOS interrupts. The settings live in one ConsoleState
 * per run, which Console() sets up on first use. The cursor is not cached there: output calls that
 * need it ask the BIOS, work on local copies, and those that move it store it back at the end. Key
 * calls pass through CheckBreak, which turns a flag set by the int 1Bh handler into a program
 * stop.
 */
#include "rtl/console.h"

#include <algorithm>
#include <cstdlib>

#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "rtl/system.h"

namespace rtl {

namespace {

using platform::Pc;
using platform::Regs;

constexpr uint32_t kBda = platform::kBdaBase;
constexpr uint32_t kPitHz = 1'193'182;

uint8_t Bda8(uint32_t off) {
  return Pc().memory().Read8(kBda + off);
}
uint16_t Bda16(uint32_t off) {
  return Pc().memory().Read16(kBda + off);
}

int Left(const ConsoleState& c) {
  return c.wind_min & 0xFF;
}
int Top(const ConsoleState& c) {
  return c.wind_min >> 8;
}
int Right(const ConsoleState& c) {
  return c.wind_max & 0xFF;
}
int Bottom(const ConsoleState& c) {
  return c.wind_max >> 8;
}

// Reads the screen size from the BIOS and makes the whole screen the window.
void FullScreenWindow(ConsoleState& c) {
  c.wind_min = 0;
  // An 80 x 25 screen gives 184Fh: row 24 in the high byte, column 79 in the low one.
  c.wind_max = static_cast<uint16_t>((ScreenRows() - 1) << 8 | (ScreenCols() - 1));
}

// The cursor as absolute 0-based (column, row) of the active page.
void GetCursor(int& col, int& row) {
  Regs r;
  r.ax = 0x0300;
  // The BIOS keeps a cursor for each page, so BH must carry the active page from 0040:0062.
  r.bx = static_cast<uint16_t>(Bda8(0x62) << 8);
  Pc().Int(0x10, r);
  col = platform::Lo(r.dx);
  row = platform::Hi(r.dx);
}

void SetCursor(int col, int row) {
  Regs r;
  r.ax = 0x0200;
  r.bx = static_cast<uint16_t>(Bda8(0x62) << 8);
  r.dx = platform::Word(static_cast<uint8_t>(row), static_cast<uint8_t>(col));
  Pc().Int(0x10, r);
}

// Linear address of an absolute cell of the visible page.
uint32_t CellAddress(int col, int row) {
  uint32_t segment = Bda8(0x49) == 7 ? 0xB000 : 0xB800;
  // The word at 0040:004E is the byte offset of the visible page. With 80 columns and offset 0,
  // column 5 of row 2 is 165 cells in, so B8000h + 14Ah.
  return segment * 16 + Bda16(0x4E) + static_cast<uint32_t>((row * ScreenCols() + col) * 2);
}

// With the snow check on, a store waits for the start of a horizontal retrace (status bit
// 0 going from 0 to 1) and is made with interrupts off, as on a CGA.
void StoreCell(int col, int row, uint16_t cell) {
  platform::Machine& m = Pc();
  if (Console().check_snow) {
    // The status port lies 6 above the CRTC port kept at 0040:0063: 3D4h gives 3DAh.
    uint16_t status = static_cast<uint16_t>(Bda16(0x63) + 6);
    m.Cli();
    // Lets a retrace already under way end first; otherwise the store could fall into its last
    // moments.
    while (m.In8(status) & 1) {
    }
    while (!(m.In8(status) & 1)) {
    }
    m.memory().Write16(CellAddress(col, row), cell);
    m.Sti();
    return;
  }
  m.memory().Write16(CellAddress(col, row), cell);
}

uint16_t Blank(const ConsoleState& c) {
  return static_cast<uint16_t>(c.text_attr << 8 | ' ');
}

void FillRow(int row, int from_col, int to_col) {
  uint16_t blank = Blank(Console());
  for (int col = from_col; col <= to_col; ++col) StoreCell(col, row, blank);
}

// Moves the rows first..last of the window up (lines > 0) or down (lines < 0), blanking
// the rows that open.
void ScrollRows(int first, int last, int lines) {
  ConsoleState& c = Console();
  platform::Memory& mem = Pc().memory();
  int height = last - first + 1;
  if (height <= 0) return;
  // Scrolling by more than the height just blanks every row.
  int n = std::min(std::abs(lines), height);
  bool up = lines > 0;
  // Rows are visited in the direction that reads each source before it is overwritten. Moving rows
  // 5-10 up by one copies 6 to 5, then 7 to 6, and so on, and blanks row 10 last; moving down
  // starts from row 10.
  for (int i = 0; i < height; ++i) {
    int row = up ? first + i : last - i;
    int from = up ? row + n : row - n;
    if (up ? from > last : from < first) {
      FillRow(row, Left(c), Right(c));
      continue;
    }
    for (int col = Left(c); col <= Right(c); ++col) {
      StoreCell(col, row, mem.Read16(CellAddress(col, from)));
    }
  }
}

}  // namespace

ConsoleState& Console() {
  ConsoleState& c = platform::RunState<ConsoleState>();
  if (!c.ready) {
    // Raised before the setup, so a nested Console() call gets the record instead of starting the
    // setup again.
    c.ready = true;
    Regs r;
    r.ax = 0x0F00;
    Pc().Int(0x10, r);
    c.last_mode = platform::Lo(r.ax) & 0x7F;
    // More than 25 rows is taken as the 8x8 font: mode 3 with 50 rows is recorded as 103h.
    if (ScreenRows() > 25 && c.last_mode != kMono) c.last_mode |= kFont8x8;
    FullScreenWindow(c);
    r = {};
    r.ax = 0x0800;
    r.bx = static_cast<uint16_t>(Bda8(0x62) << 8);
    Pc().Int(0x10, r);
    c.text_attr = c.norm_attr = platform::Hi(r.ax);
    platform::Machine& m = Pc();
    // The old vector must be read before it is replaced, since the exit procedure puts it back.
    c.saved_break_vector = m.GetVector(0x1B);
    // The handler only raises a flag; the program stops later, at a key call, not inside the
    // interrupt.
    c.break_handler = m.InstallHandler([](Regs&) { Console().break_pending = true; });
    m.SetVector(0x1B, c.break_handler);
    AddExitProc([] {
      ConsoleState& state = platform::RunState<ConsoleState>();
      // The vector is restored before the handler goes, so int 1Bh does not point at a removed
      // handler.
      Pc().SetVector(0x1B, state.saved_break_vector);
      Pc().RemoveHandler(state.break_handler);
    });
  }
  return c;
}

bool StoppedByBreak() {
  return Console().stopped_by_break;
}

void SetCheckBreak(bool on) {
  // Turning the check off does not drop a pending break: one pressed meanwhile stops the program
  // at the first key call after the check is on again.
  Console().check_break = on;
}

namespace {

// The Ctrl-Break check of every key call: the break's 0000h key is dropped from the
// buffer and the program ends.
void CheckBreak(ConsoleState& c) {
  if (!c.break_pending || !c.check_break) return;
  // Cleared before Halt, so a key call made by an exit procedure does not halt a second time.
  c.break_pending = false;
  c.stopped_by_break = true;
  uint16_t key = 0;
  // The peek makes sure that only a 0000h key is removed; a real key at the head of the buffer
  // stays.
  if (Pc().PeekKey(key) && key == 0) Pc().PopKey(key);
  platform::Halt(255);
}

}  // namespace

int ScreenCols() {
  // The limit of 255 keeps a column number within the low byte of the window corners.
  return std::clamp<int>(Bda16(0x4A), 1, 255);
}

int ScreenRows() {
  int rows = Bda8(0x84) + 1;
  return rows < 2 ? 25 : rows;  // a CGA BIOS leaves 0040:0084 at 0
}

// --- window and cursor ------------------------------------------------------------------

void Window(int x1, int y1, int x2, int y2) {
  ConsoleState& c = Console();
  if (x1 < 1 || y1 < 1 || x1 > x2 || y1 > y2 || x2 > ScreenCols() || y2 > ScreenRows()) return;
  c.wind_min = static_cast<uint16_t>((y1 - 1) << 8 | (x1 - 1));
  c.wind_max = static_cast<uint16_t>((y2 - 1) << 8 | (x2 - 1));
  // Must follow the new corners, because GotoXY counts from them.
  GotoXY(1, 1);
}

void GotoXY(int x, int y) {
  ConsoleState& c = Console();
  // In a window whose left edge is screen column 11, x = 1 gives absolute column 10.
  int col = Left(c) + x - 1, row = Top(c) + y - 1;
  if (x < 1 || y < 1 || col > Right(c) || row > Bottom(c)) return;
  SetCursor(col, row);
}

int WhereX() {
  int col = 0, row = 0;
  GetCursor(col, row);
  // Can be below 1 or beyond WindowWidth() when something else has put the cursor outside the
  // window.
  return col - Left(Console()) + 1;
}

int WhereY() {
  int col = 0, row = 0;
  GetCursor(col, row);
  return row - Top(Console()) + 1;
}

int WindowWidth() {
  return Right(Console()) - Left(Console()) + 1;
}
int WindowHeight() {
  return Bottom(Console()) - Top(Console()) + 1;
}

// --- output -----------------------------------------------------------------------------

void Write(std::string_view text) {
  ConsoleState& c = Console();
  int col = 0, row = 0;
  GetCursor(col, row);
  for (char raw : text) {
    uint8_t ch = static_cast<uint8_t>(raw);
    switch (ch) {
      case 0x07:
        break;
      case 0x08:
        if (col > Left(c)) --col;
        break;
      case 0x0A:
        ++row;
        break;
      case 0x0D:
        col = Left(c);
        break;
      default:
        StoreCell(col, row, static_cast<uint16_t>(c.text_attr << 8 | ch));
        // The wrap happens at once, not at the next character, so filling the bottom right cell
        // already scrolls the window.
        if (++col > Right(c)) {
          col = Left(c);
          ++row;
        }
    }
    if (row > Bottom(c)) {
      ScrollRows(Top(c), Bottom(c), 1);
      row = Bottom(c);
    }
  }
  // The BIOS cursor moves once per call, after the whole text.
  SetCursor(col, row);
}

void WriteChar(char ch) {
  Write(std::string_view(&ch, 1));
}

void WriteLn(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void ClrScr() {
  ConsoleState& c = Console();
  for (int row = Top(c); row <= Bottom(c); ++row) FillRow(row, Left(c), Right(c));
  SetCursor(Left(c), Top(c));
}

void ClrEol() {
  int col = 0, row = 0;
  GetCursor(col, row);
  // The cursor stays where it is; if it is right of the window nothing is cleared.
  FillRow(row, col, Right(Console()));
}

void InsLine() {
  int col = 0, row = 0;
  GetCursor(col, row);
  // With the cursor below the window the row range is empty and nothing moves.
  ScrollRows(row, Bottom(Console()), -1);
}

void DelLine() {
  int col = 0, row = 0;
  GetCursor(col, row);
  ScrollRows(row, Bottom(Console()), 1);
}

// --- attribute --------------------------------------------------------------------------

void TextColor(uint8_t color) {
  ConsoleState& c = Console();
  // Keeps the background and replaces foreground and blink bit: attribute 17h with colour 8Eh
  // becomes 9Eh.
  c.text_attr = static_cast<uint8_t>((c.text_attr & 0x70) | (color & 0x8F));
}

void TextBackground(uint8_t color) {
  ConsoleState& c = Console();
  // Keeps the blink bit and the foreground: 9Eh with colour 4 becomes CEh.
  c.text_attr = static_cast<uint8_t>((c.text_attr & 0x8F) | ((color << 4) & 0x70));
}

uint8_t TextAttr() {
  return Console().text_attr;
}
void SetTextAttr(uint8_t attr) {
  Console().text_attr = attr;
}
void LowVideo() {
  Console().text_attr &= 0xF7;
}
void HighVideo() {
  Console().text_attr |= 0x08;
}
void NormVideo() {
  Console().text_attr = Console().norm_attr;
}

// --- mode -------------------------------------------------------------------------------

void TextMode(uint16_t mode) {
  ConsoleState& c = Console();
  Regs r;
  // The mask drops the font flag, which is no BIOS mode number, and bit 7, which would ask an EGA
  // or VGA BIOS not to clear the screen.
  r.ax = static_cast<uint16_t>(mode & 0x7F);
  Pc().Int(0x10, r);
  if (mode & kFont8x8) {
    r = {};
    // Loading the font changes the row count in the BIOS data, so it has to come before
    // FullScreenWindow reads it.
    r.ax = 0x1112;
    Pc().Int(0x10, r);
  }
  c.last_mode = mode;
  FullScreenWindow(c);
}

uint16_t LastMode() {
  return Console().last_mode;
}
bool CheckSnow() {
  return Console().check_snow;
}
void SetCheckSnow(bool on) {
  Console().check_snow = on;
}

// --- keys -------------------------------------------------------------------------------

bool KeyPressed() {
  CheckBreak(Console());
  if (Console().pending_scan) return true;
  Regs r;
  r.ax = 0x0100;
  Pc().Int(0x16, r);
  // Checked again because a break can arrive during the BIOS call; its 0000h key would otherwise
  // count as a waiting key.
  CheckBreak(Console());
  return !r.zero;
}

char ReadKey() {
  ConsoleState& c = Console();
  CheckBreak(c);
  if (c.pending_scan) {
    char scan = static_cast<char>(c.pending_scan);
    c.pending_scan = 0;
    return scan;
  }
  Regs r;
  r.ax = 0x0000;
  Pc().Int(0x16, r);
  // A break during the wait shows up here, before its key could be returned as a character.
  CheckBreak(c);
  // F1 arrives as 3B00h: this call returns 0 and the next one 3Bh. If the scan code is 0 too,
  // nothing is left pending and the next call waits for a new key.
  if (platform::Lo(r.ax) == 0) c.pending_scan = platform::Hi(r.ax);
  return static_cast<char>(platform::Lo(r.ax));
}

// --- sound and delay --------------------------------------------------------------------

void Sound(unsigned hz) {
  if (hz == 0) {
    NoSound();
    return;
  }
  platform::Machine& m = Pc();
  // 440 Hz gives 2711. Tones of 18 Hz or less need more than 16 bits and are held at FFFFh; those
  // above the timer clock divide to 0 and are raised to 1.
  unsigned divisor = std::clamp<unsigned>(kPitHz / hz, 1, 0xFFFF);
  m.Out8(0x43, 0xB6);  // counter 2, low then high byte, mode 3 (square wave)
  m.Out8(0x42, static_cast<uint8_t>(divisor));
  m.Out8(0x42, static_cast<uint8_t>(divisor >> 8));
  // Port 61h is read first so that its other bits keep their values.
  m.Out8(0x61, static_cast<uint8_t>(m.In8(0x61) | 0x03));
}

void NoSound() {
  platform::Machine& m = Pc();
  m.Out8(0x61, static_cast<uint8_t>(m.In8(0x61) & ~0x03));
}

void Delay(unsigned ms) {
  // Widened before the multiplication, so long delays do not overflow 32 bits.
  Pc().Wait(static_cast<int64_t>(ms) * platform::kNsPerMs);
}

}  // namespace rtl
