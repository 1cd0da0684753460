/*
 * Draws on the text screen by storing character and attribute pairs in video memory, and asks the
 * BIOS through int 10h for mode, size, cursor and fonts. Module hands out one state per run and
 * starts it on first use, which is how Colors, the size getters and SetCursorShape reach it.
 * Absolute writes compute their cell in DirectWrite or ModeCell, while window-relative ones go
 * through BiosCell and then StoreCells, LoadCells or FillCells, where the snow check is made. The
 * window corners and the text attribute live in the console state, so a change made there alters
 * where and how the next call here draws.
 */
#include "toolkit/screen.h"

#include <algorithm>
#include <array>

#include "common/large_buffer.h"
#include "common/text.h"
#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "rtl/console.h"
#include "toolkit/video_access.h"

namespace toolkit {

namespace {

using platform::Pc;
using platform::Regs;

constexpr uint16_t kStatusPort = 0x3DA;  // bit 0: not drawing (retrace)
constexpr int kDirectRowBytes = 160;     // the 80-column group

// The state kept between calls. remembered_cursor is the shape that SetCursorShape found at its
// last call, not the one it set.
struct ScreenModule {
  bool started = false;
  int rows = 25;
  int cols = 80;
  uint16_t remembered_cursor = kCursorUnderline;
  ColorSet colors;
};

// started is set before the set-up calls, so a call that comes back here during start-up gets the
// state instead of starting it a second time.
ScreenModule& Module() {
  ScreenModule& m = platform::RunState<ScreenModule>();
  if (!m.started) {
    m.started = true;
    m.remembered_cursor = kCursorUnderline;
    GetScreenSize(m.rows, m.cols);
    detail::ResetWindowStack();
  }
  return m;
}

uint8_t Bda8(uint32_t off) {
  return Pc().memory().Read8(platform::kBdaBase + off);
}
uint16_t Bda16(uint32_t off) {
  return Pc().memory().Read16(platform::kBdaBase + off);
}

// Bit 7 of an attribute means blinking unless the adapter was switched to 16 backgrounds, so it is
// dropped without a VGA: 9Fh becomes 1Fh, and on a VGA it stays 9Fh.
uint8_t CutBlink(uint8_t v, bool vga) {
  return vga ? v : static_cast<uint8_t>(v & 0x7F);
}

// Linear address of an absolute 1-based cell for the given row length at VideoSegment.
uint32_t ModeCell(uint16_t segment, int row_len, int x, int y) {
  // Two bytes a cell: with rows of 80, cell (3, 2) lies at (1 * 80 + 2) * 2 = 164. The 64-bit
  // product keeps large or negative coordinates exact until Linear reduces them.
  return detail::Linear(segment, (int64_t{y - 1} * row_len + (x - 1)) * 2);
}

// Writes the characters of s from (x, y) in the 80-column addressing, each with attr, or
// keeping the attribute on screen when keep_attr is set.
void DirectWrite(int x, int y, std::string_view s, uint8_t attr, bool keep_attr) {
  uint16_t segment = VideoSegment();
  if (segment == 0) return;
  platform::Memory& mem = Pc().memory();
  // Cell (1, 2) starts at 160. From there the offset only grows, so a text that passes column 80
  // goes on at column 1 of the next row.
  int64_t offset = int64_t{y - 1} * kDirectRowBytes + int64_t{x - 1} * 2;
  for (char ch : s) {
    mem.Write8(detail::Linear(segment, offset), static_cast<uint8_t>(ch));
    if (!keep_attr) mem.Write8(detail::Linear(segment, offset + 1), attr);
    offset += 2;
  }
}

// The eight characters of a box style: TL, TR, BL, BR, top, bottom, left, right.
constexpr std::array<std::array<uint8_t, 8>, kBoxStyleCount> kBoxStyles = {{
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xC4, 0xB3, 0xB3},  // 1 single
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xCD, 0xBA, 0xBA},  // 2 double
    {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xC4, 0xBA, 0xBA},  // 3 double sides
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xCD, 0xB3, 0xB3},  // 4 double top and bottom
    {0xDC, 0xDC, 0xDF, 0xDF, 0xDC, 0xDF, 0xDD, 0xDE},  // 5 half blocks, inner
    {0xDE, 0xDD, 0xDE, 0xDD, 0xDF, 0xDC, 0xDE, 0xDD},  // 6 half blocks, outer
    {0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0},  // 7 light shade
    {0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1},  // 8 medium shade
    {0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2},  // 9 heavy shade
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},  // 10 full block
}};

std::string Chars(uint8_t ch, int n = 1) {
  return common::FillString(static_cast<char>(ch), n);
}

}  // namespace

// --- inside the toolkit -------------------------------------------------------------------

namespace detail {

uint8_t BiosMode() {
  return Bda8(0x49);
}
// Unlike VideoSegment this has no "no text memory" answer: every mode but 7 gives B800h, so the
// window-relative writes are carried out in any mode.
uint16_t BiosTextSegment() {
  return BiosMode() == 7 ? 0xB000 : 0xB800;
}
int BiosRowLength() {
  return Bda16(0x4A);
}
// col and row count from 0 here, whereas ModeCell counts from 1. In rows of 80, (0, 1) gives
// offset 160.
uint32_t BiosCell(int col, int row) {
  return Linear(BiosTextSegment(), (int64_t{row} * BiosRowLength() + col) * 2);
}

namespace {
// Waits for the start of a horizontal retrace; the caller has disabled interrupts.
void WaitRetrace(platform::Machine& m) {
  // The first loop lets a retrace already under way run out; the second then returns at the start
  // of the next one. Without the first, the store could begin just as the retrace ends.
  while (m.In8(kStatusPort) & 1) {
  }
  while (!(m.In8(kStatusPort) & 1)) {
  }
}
}  // namespace

// cells holds character and attribute bytes in turn. Without the snow check they go out as one
// block; with it, one cell is stored per retrace, which is far slower.
void StoreCells(uint32_t linear, std::span<const uint8_t> cells) {
  platform::Machine& m = Pc();
  if (!rtl::CheckSnow()) {
    m.memory().WriteBlock(linear, cells);
    return;
  }
  for (size_t i = 0; i + 1 < cells.size(); i += 2) {
    // Interrupts stay off from the wait to the store, because a handler running in between would
    // use up the short retrace.
    m.Cli();
    WaitRetrace(m);
    // The character is the low byte and the attribute the high byte, so one 16-bit store sets
    // both: 'A' in 1Fh is 1F41h.
    m.memory().Write16(linear + static_cast<uint32_t>(i),
                       static_cast<uint16_t>(cells[i] | cells[i + 1] << 8));
    m.Sti();
  }
}

void LoadCells(uint32_t linear, std::span<uint8_t> cells) {
  platform::Machine& m = Pc();
  if (!rtl::CheckSnow()) {
    m.memory().ReadBlock(linear, cells);
    return;
  }
  for (size_t i = 0; i + 1 < cells.size(); i += 2) {
    m.Cli();
    WaitRetrace(m);
    uint16_t cell = m.memory().Read16(linear + static_cast<uint32_t>(i));
    // Interrupts come back on before the cell is unpacked, which keeps the blocked time down to
    // the wait and the read.
    m.Sti();
    cells[i] = platform::Lo(cell);
    cells[i + 1] = platform::Hi(cell);
  }
}

void FillCells(uint32_t linear, uint16_t cell, int count) {
  // This test must come before the cast to size_t, which would turn a negative count into a huge
  // size.
  if (count <= 0) return;
  std::vector<uint8_t> row(static_cast<size_t>(count) * 2);
  for (size_t i = 0; i < row.size(); i += 2) {
    row[i] = platform::Lo(cell);
    row[i + 1] = platform::Hi(cell);
  }
  StoreCells(linear, row);
}

// Each packed corner holds the column in its low byte and the row in its high byte, both counted
// from 0: 184Fh is column 79, row 24.
WindowRect CurrentWindow() {
  const rtl::ConsoleState& c = rtl::Console();
  return {c.wind_min & 0xFF, c.wind_min >> 8, c.wind_max & 0xFF, c.wind_max >> 8};
}

void SetCurrentWindow(int left, int top, int right, int bottom) {
  rtl::ConsoleState& c = rtl::Console();
  c.wind_min = platform::Word(static_cast<uint8_t>(top), static_cast<uint8_t>(left));
  c.wind_max = platform::Word(static_cast<uint8_t>(bottom), static_cast<uint8_t>(right));
}

// Both sizes must match for the clearing to be skipped, so a window of 80 x 50 is cleared although
// it has the full width.
void ClearUnlessFullScreen() {
  if (rtl::WindowWidth() != 80 || rtl::WindowHeight() != 25) rtl::ClrScr();
}

}  // namespace detail

// --- start-up and screen size --------------------------------------------------------------

ColorSet& Colors() {
  return Module().colors;
}

// Clearing started makes Module run the whole start-up again even if the module is already in use.
// The colour set is not among the fields it resets.
void InitScreen() {
  ScreenModule& m = platform::RunState<ScreenModule>();
  m.started = false;
  Module();
}

void GetScreenSize(int& rows, int& cols) {
  Regs r;
  r.ax = 0x1130;
  // A BIOS that does not know this call leaves DL alone, and the preset then yields 24 + 1 = 25
  // rows.
  r.dx = 24;
  Pc().Int(0x10, r);
  rows = platform::Lo(r.dx) + 1;
  // The registers are cleared so that nothing the first call returned is passed on to the second.
  r = {};
  r.ax = 0x0F00;
  Pc().Int(0x10, r);
  cols = platform::Hi(r.ax);
}

int ScreenRows() {
  return Module().rows;
}
int ScreenCols() {
  return Module().cols;
}

uint16_t VideoSegment() {
  uint8_t mode = detail::BiosMode();
  if (mode <= 6 || mode == 0x54 || mode == 0x55) return 0xB800;
  if (mode == 7 || mode == 0x56 || mode == 0x57) return 0xB000;
  if ((mode >= 0x0D && mode <= 0x13) || mode == 0x58 || mode == 0x59 || mode == 0x5E) {
    return 0xA000;
  }
  // Modes 08h-0Ch and 14h-53h are among those that end here. DirectWrite, ClearScreenFast and
  // PaintAttr take the 0 as a sign to return without writing.
  return 0;
}

int ScreenColumns() {
  uint8_t mode = detail::BiosMode();
  switch (mode) {
    case 0x00:
    case 0x01:
    case 0x04:
    case 0x05:
    case 0x0D:
    case 0x13:
      return 40;
    case 0x54:
    case 0x55:
    case 0x56:
    case 0x57:
      return 132;
    case 0x58:
    case 0x59:
      return 100;
    default:
      break;
  }
  // These are the same modes for which VideoSegment gives 0, so a caller that has tested the
  // segment never works with a row length of 0. The modes left over, such as 02h, 03h and 07h,
  // have 80 columns.
  bool no_rows = (mode >= 0x08 && mode <= 0x0C) || (mode >= 0x14 && mode <= 0x53) ||
                 (mode >= 0x5A && mode <= 0x5D) || mode >= 0x5F;
  return no_rows ? 0 : 80;
}

// --- colours -----------------------------------------------------------------------------------

bool IsVga() {
  Regs r;
  r.ax = 0x1A00;
  Pc().Int(0x10, r);
  uint8_t active = platform::Lo(r.bx);
  // AL comes back as 1Ah only if the BIOS supports the call, so BL means something only together
  // with that test. Codes 7 and 8 are a VGA with a monochrome and a colour display.
  return platform::Lo(r.ax) == 0x1A && (active == 7 || active == 8);
}

void EnableBrightBackgrounds() {
  if (!IsVga()) return;
  Regs r;
  r.ax = 0x1003;
  r.bx = 0;
  Pc().Int(0x10, r);
}

void SetColors(uint32_t window_colors, uint32_t list_colors, uint16_t button_colors) {
  // Byte 0 is the lowest: window colours 1F1E1708h give title 1Fh, frame 1Eh, text 17h and shadow
  // 08h. A zero byte inside a nonzero group is stored as 0, so list colours 700000h set the bar to
  // 70h and the other two to 0.
  auto byte = [](uint32_t v, int n) { return static_cast<uint8_t>(v >> (8 * n)); };
  if (window_colors != 0) {
    SetWindowColors(byte(window_colors, 3), byte(window_colors, 2), byte(window_colors, 1),
                    byte(window_colors, 0));
  }
  if (list_colors != 0) {
    SetListColors(byte(list_colors, 2), byte(list_colors, 1), byte(list_colors, 0));
  }
  if (button_colors != 0) SetButtonColors(byte(button_colors, 1), byte(button_colors, 0));
}

void SetWindowColors(uint8_t title, uint8_t frame, uint8_t text, uint8_t shadow) {
  bool vga = IsVga();
  ColorSet& c = Colors();
  c.title_color = CutBlink(title, vga);
  c.frame_color = CutBlink(frame, vga);
  // The text colour has no field in ColorSet: it becomes the console's attribute and so applies at
  // once to console output and PutString.
  rtl::SetTextAttr(CutBlink(text, vga));
  c.shadow_color = CutBlink(shadow, vga);
}

void SetListColors(uint8_t bar, uint8_t hot_key, uint8_t disabled) {
  bool vga = IsVga();
  ColorSet& c = Colors();
  c.bar_color = CutBlink(bar, vga);
  c.hot_key_color = CutBlink(hot_key, vga);
  c.disabled_color = CutBlink(disabled, vga);
}

void SetButtonColors(uint8_t button, uint8_t button_shadow) {
  bool vga = IsVga();
  ColorSet& c = Colors();
  c.button_color = CutBlink(button, vga);
  c.button_shadow_color = CutBlink(button_shadow, vga);
}

void SetTextColor(uint8_t background, uint8_t foreground) {
  // With background 9 and foreground 15 a VGA gets 9Fh; otherwise 9 is cut to 1 and the result is
  // 1Fh. A foreground above 15 would carry into the background bits.
  if (!IsVga()) background &= 7;
  rtl::SetTextAttr(static_cast<uint8_t>(foreground + 16 * background));
}

// --- direct writes -----------------------------------------------------------------------------

void PutString(int x, int y, std::string_view s) {
  DirectWrite(x, y, s, rtl::TextAttr(), false);
}

void PutStringAttr(int x, int y, std::string_view s, uint8_t attr) {
  if (VideoSegment() == 0xB000) {
    // On a monochrome screen 1Eh becomes 10h, since 14 is above 7, and 70h becomes 7Fh.
    uint8_t foreground = (attr & 0x0F) > 7 ? 0 : 15;
    attr = static_cast<uint8_t>((attr & 0xF0) | foreground);
  }
  DirectWrite(x, y, s, attr, false);
}

void PutChars(int x, int y, std::string_view s) {
  DirectWrite(x, y, s, 0, true);
}

void ClearScreenFast() {
  uint16_t segment = VideoSegment();
  if (segment == 0) return;
  detail::WindowRect w = detail::CurrentWindow();
  // The count runs on from the first cell of video memory, wherever the window stands: a 40 x 10
  // window clears 400 cells, which is the top five rows of an 80-column screen.
  int count = w.width() * w.height();
  platform::Memory& mem = Pc().memory();
  uint16_t cell = platform::Word(rtl::TextAttr(), 0);
  for (int i = 0; i < count; ++i) mem.Write16(detail::Linear(segment, int64_t{i} * 2), cell);
}

// --- attribute painting ------------------------------------------------------------------------

void PaintAttr(int x, int y, uint8_t background, uint8_t foreground, int count, bool relative) {
  if (relative) {
    detail::WindowRect w = detail::CurrentWindow();
    // The window corner counts from 0 and x from 1, so the plain sum is already an absolute
    // 1-based column: left 9 and x 1 give column 10.
    x += w.left;
    y += w.top;
  }
  // The last cell is x + count - 1, so 82 is the first sum that passes column 80. From x = 75 a
  // count of 10 becomes 6; an x beyond 80 leaves 0 or less, which the next test drops.
  if (x + count >= 82) count = 81 - x;
  uint16_t segment = VideoSegment();
  if (segment == 0 || count <= 0) return;
  uint8_t attr = static_cast<uint8_t>(foreground + 16 * background);
  uint32_t cell = ModeCell(segment, ScreenColumns(), x, y);
  platform::Memory& mem = Pc().memory();
  for (int i = 0; i < count; ++i) mem.Write8(cell + static_cast<uint32_t>(i * 2 + 1), attr);
}

void ReadCell(int x, int y, uint8_t& ch, uint8_t& attr, bool relative) {
  if (relative) {
    detail::WindowRect w = detail::CurrentWindow();
    x += w.left;
    y += w.top;
  }
  uint32_t cell = ModeCell(VideoSegment(), ScreenColumns(), x, y);
  ch = Pc().memory().Read8(cell);
  attr = Pc().memory().Read8(cell + 1);
}

// --- window-relative writes -----------------------------------------------------------------

void FastWrite(int x, int y, std::string_view s, uint8_t attr) {
  detail::WindowRect w = detail::CurrentWindow();
  // A start left of or above the window rejects the whole text rather than cutting off its
  // beginning. It also keeps room at 1 or more: at x = 18 in a window of 20 columns, three
  // characters fit.
  if (x < 1 || y < 1 || x > w.width() || y > w.height()) return;
  size_t room = static_cast<size_t>(w.width() - x + 1);
  s = s.substr(0, std::min(room, s.size()));
  std::vector<uint8_t> cells(s.size() * 2);
  for (size_t i = 0; i < s.size(); ++i) {
    cells[2 * i] = static_cast<uint8_t>(s[i]);
    cells[2 * i + 1] = attr;
  }
  detail::StoreCells(detail::BiosCell(w.left + x - 1, w.top + y - 1), cells);
}

void FastFill(int x, int y, int count, char ch, uint8_t attr) {
  detail::WindowRect w = detail::CurrentWindow();
  if (x < 1 || y < 1 || x > w.width() || y > w.height()) return;
  // A count of 0 or less passes through here unchanged and is dropped in FillCells.
  count = std::min(count, w.width() - x + 1);
  detail::FillCells(detail::BiosCell(w.left + x - 1, w.top + y - 1),
                    platform::Word(attr, static_cast<uint8_t>(ch)), count);
}

void FillWindow(char ch, uint8_t attr) {
  detail::WindowRect w = detail::CurrentWindow();
  for (int row = w.top; row <= w.bottom; ++row) {
    detail::FillCells(detail::BiosCell(w.left, row), platform::Word(attr, static_cast<uint8_t>(ch)),
                      w.width());
  }
}

uint32_t WindowBufferSize() {
  detail::WindowRect w = detail::CurrentWindow();
  return static_cast<uint32_t>(w.width() * w.height() * 2);
}

// The buffer carries no size of its own, so RestoreWindow needs a window of the same width to be
// current; with another width the rows would come back shifted against each other.
void SaveWindow(std::vector<uint8_t>& buffer) {
  detail::WindowRect w = detail::CurrentWindow();
  size_t row_bytes = static_cast<size_t>(w.width()) * 2;
  buffer.resize(row_bytes * static_cast<size_t>(w.height()));
  for (int i = 0; i < w.height(); ++i) {
    detail::LoadCells(detail::BiosCell(w.left, w.top + i),
                      std::span(buffer).subspan(static_cast<size_t>(i) * row_bytes, row_bytes));
  }
}

void RestoreWindow(std::span<const uint8_t> buffer) {
  detail::WindowRect w = detail::CurrentWindow();
  size_t row_bytes = static_cast<size_t>(w.width()) * 2;
  for (int i = 0; i < w.height(); ++i) {
    size_t at = static_cast<size_t>(i) * row_bytes;
    // subspan may not start beyond the end, so the loop stops first. For a window 10 wide, a
    // 50-byte buffer restores two rows of 20 bytes and then five cells of the third.
    if (at >= buffer.size()) break;
    detail::StoreCells(detail::BiosCell(w.left, w.top + i),
                       buffer.subspan(at, std::min(row_bytes, buffer.size() - at)));
  }
}

void WriteAt(int x, int y, std::string_view s) {
  rtl::GotoXY(x, y);
  rtl::Write(s);
}

// --- rectangles -----------------------------------------------------------------------------

void SaveRect(int x1, int y1, int x2, int y2, std::vector<uint8_t>& buffer) {
  // Each size must fit the one byte that stores it, so 256 wraps to 0. Corners in the wrong order
  // give 0 and leave just the two size bytes; a 10 x 3 area takes 2 + 60 = 62 bytes.
  int width = std::max(x2 - x1 + 1, 0) & 0xFF;
  int height = std::max(y2 - y1 + 1, 0) & 0xFF;
  buffer.assign(2 + static_cast<size_t>(width * height) * 2, 0);
  buffer[0] = static_cast<uint8_t>(width);
  buffer[1] = static_cast<uint8_t>(height);
  uint16_t segment = VideoSegment();
  int row_len = ScreenColumns();
  for (int i = 0; i < height; ++i) {
    Pc().memory().ReadBlock(ModeCell(segment, row_len, x1, y1 + i),
                            std::span(buffer).subspan(2 + static_cast<size_t>(i * width) * 2,
                                                      static_cast<size_t>(width) * 2));
  }
}

void RestoreRect(int x, int y, std::span<const uint8_t> buffer) {
  if (buffer.size() < 2) return;
  // The size comes from the buffer, not from the current window, so the rectangle may be put back
  // at another place. These rows go straight to memory without the snow check.
  size_t row_bytes = size_t{buffer[0]} * 2;
  int height = buffer[1];
  uint16_t segment = VideoSegment();
  int row_len = ScreenColumns();
  for (int i = 0; i < height; ++i) {
    size_t at = 2 + static_cast<size_t>(i) * row_bytes;
    if (at >= buffer.size()) break;
    Pc().memory().WriteBlock(ModeCell(segment, row_len, x, y + i),
                             buffer.subspan(at, std::min(row_bytes, buffer.size() - at)));
  }
}

// --- boxes and the title line ----------------------------------------------------------------

void DrawBox(int x1, int y1, int x2, int y2, int style, uint8_t background, uint8_t foreground) {
  SetTextColor(background, foreground);
  // The text attribute has already been changed at this point, even for a style that draws
  // nothing.
  if (style < 1 || style > kBoxStyleCount) return;
  const auto& b = kBoxStyles[static_cast<size_t>(style - 1)];
  WriteAt(x1, y1, Chars(b[0]));
  WriteAt(x2, y1, Chars(b[1]));
  WriteAt(x1, y2, Chars(b[2]));
  WriteAt(x2, y2, Chars(b[3]));
  // The edge fills the columns between the corners: x1 = 1 and x2 = 10 leave 8 characters from
  // column 2 on.
  WriteAt(x1 + 1, y1, Chars(b[4], x2 - x1 - 1));
  WriteAt(x1 + 1, y2, Chars(b[5], x2 - x1 - 1));
  for (int y = y1 + 1; y < y2; ++y) {
    WriteAt(x1, y, Chars(b[6]));
    WriteAt(x2, y, Chars(b[7]));
  }
}

void DrawTitleBar(std::string_view text) {
  uint8_t marks = IsVga() ? 0xF0 : 0x70;
  PutStringAttr(1, 1, common::Spaces(80), 0x1F);
  PutStringAttr(1, 1, "\x20\x16\x20", marks);
  PutStringAttr(78, 1, "\x20\x1F\x20", marks);
  // Ten characters start at 40 - 5 = 35. Up to 73 characters stay clear of the marks; a longer
  // text starts at column 3 or before and, being written last, covers the left one.
  PutStringAttr(40 - static_cast<int>(text.size()) / 2, 1, text, 0x1E);
}

void DrawDesktop() {
  // The window must span the whole screen first, because ClrScr and FillWindow below reach no
  // further than the current window.
  rtl::Window(1, 1, rtl::ScreenCols(), rtl::ScreenRows());
  rtl::SetTextAttr(0x07);
  rtl::ClrScr();
  FillWindow(static_cast<char>(0xB2), 0x3F);
  rtl::SetTextAttr(0x70);
  for (int row : {1, 25}) {
    rtl::GotoXY(1, row);
    // ClrEol blanks the row in the attribute set just before, which turns it into a bar in 70h
    // over the pattern.
    rtl::ClrEol();
  }
  SetCursorShape(kCursorHidden);
}

// --- cursor and fonts --------------------------------------------------------------------------

void SetCursorShape(uint16_t shape) {
  ScreenModule& m = Module();
  Regs r;
  r.ax = 0x0300;
  // BH is the active display page, read from 0040:0062, so that the shape is asked for the page on
  // view.
  r.bx = static_cast<uint16_t>(Bda8(0x62) << 8);
  Pc().Int(0x10, r);
  // The old value must be saved before the next line replaces it. If shape A is on screen, hiding
  // the cursor remembers A; a later kCursorPrevious then sets A again and remembers the hidden
  // shape.
  uint16_t previous = m.remembered_cursor;
  m.remembered_cursor = r.cx;
  if (shape == kCursorPrevious) shape = previous;
  r = {};
  r.ax = 0x0100;
  r.cx = shape;
  Pc().Int(0x10, r);
}

void LoadRomFont(uint8_t function) {
  Regs r;
  r.ax = platform::Word(0x11, function);
  r.bx = 0;
  Pc().Int(0x10, r);
}

void LoadUserFont(uint8_t block, uint8_t first_char, uint8_t bytes_per_char, uint16_t count,
                  platform::FarPtr table) {
  Regs r;
  r.ax = 0x1100;
  r.bx = platform::Word(bytes_per_char, block);
  r.cx = count;
  r.dx = first_char;
  r.es = table.segment;
  r.bp = table.offset;
  Pc().Int(0x10, r);
}

void LoadUserFont(uint8_t block, uint8_t first_char, uint8_t bytes_per_char, uint16_t count,
                  std::span<const uint8_t> table) {
  // The BIOS reads count x bytes_per_char bytes: never more than the caller holds.
  if (bytes_per_char > 0) {
    // A table of 2048 bytes at 16 bytes a character holds 128 glyphs, so a count of 256 is cut to
    // 128. The test above keeps a size of 0 out of the division.
    count = static_cast<uint16_t>(std::min<size_t>(count, table.size() / bytes_per_char));
  }
  // The upper limit keeps the size within the 16 bits that SafeGetMem is given; a larger one would
  // be cut by the cast.
  if (table.empty() || table.size() > 0xFFF0) return;
  // The BIOS takes the table as a segment and offset, which the caller's span does not have, hence
  // the copy. The block can be freed right after the call, as the glyphs are in font memory by
  // then.
  platform::FarPtr staged = common::SafeGetMem(static_cast<uint16_t>(table.size()));
  if (staged.IsNull()) return;
  Pc().memory().WriteBlock(staged.Linear(), table);
  LoadUserFont(block, first_char, bytes_per_char, count, staged);
  common::SafeFreeMem(staged);
}

}  // namespace toolkit
