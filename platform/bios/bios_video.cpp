/*
 * Carries out int 10h by keeping two records in step: the BIOS data area that programs read, and
 * the VGA registers and planes that the display is drawn from. SetMode lays down both for a mode;
 * the cursor, font, page and palette calls then adjust them. Most routines read mode, page and
 * cursor back from the data area instead of caching them, so direct writes by a program count too.
 * Text output goes straight to video memory, and Text, Render and Glyph later read memory and
 * registers to show the result.
 */
#include "platform/bios/bios_video.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/bios/rom_fonts.h"
#include "platform/video/svga_chipsets.h"
#include "platform/video/vga_modes.h"
#include "platform/video/vga_render.h"

namespace platform {

namespace {

// Each row gives the mode number, text flag, columns, pixel width and height, segment, bytes to
// clear and mono flag. Text modes leave the pixel size at 0 because their line count comes from
// scan_lines_ and the font.
constexpr VideoModeInfo kModes[] = {
    {0x00, true, 40, 0, 0, 0xB800, 0x8000, false},
    {0x01, true, 40, 0, 0, 0xB800, 0x8000, false},
    {0x02, true, 80, 0, 0, 0xB800, 0x8000, false},
    {0x03, true, 80, 0, 0, 0xB800, 0x8000, false},
    {0x04, false, 40, 320, 200, 0xB800, 0x4000, false},
    {0x05, false, 40, 320, 200, 0xB800, 0x4000, false},
    {0x06, false, 80, 640, 200, 0xB800, 0x4000, false},
    {0x07, true, 80, 0, 0, 0xB000, 0x8000, true},
    {0x0D, false, 40, 320, 200, 0xA000, 0x10000, false},
    {0x0E, false, 80, 640, 200, 0xA000, 0x10000, false},
    {0x0F, false, 80, 640, 350, 0xA000, 0x10000, true},
    {0x10, false, 80, 640, 350, 0xA000, 0x10000, false},
    {0x11, false, 80, 640, 480, 0xA000, 0x10000, false},
    {0x12, false, 80, 640, 480, 0xA000, 0x10000, false},
    {0x13, false, 40, 320, 200, 0xA000, 0x10000, false},
};

// A mode number the table lacks: stored as given, its memory cleared, nothing drawn.
constexpr VideoModeInfo kUnknownMode = {0xFF, false, 80, 0, 0, 0xA000, 0x10000, false};

}  // namespace

// What each adapter's BIOS offers.
struct VideoCaps {
  bool ega_calls;   // AH = 10h palette registers, AH = 11h fonts
  bool dac_calls;   // AX = 1010h-1017h DAC
  bool info_call;   // AH = 12h BL = 10h (the MCGA answers it too, so that detection
                    // programs tell it from a CGA)
  uint8_t display;  // AX = 1A00h display code, 0 = no such call
  int text_lines;   // scan lines of the 80 x 25 text modes
  int text_font;    // their character height
  bool font16;      // has the 8x16 ROM font
};

const VideoModeInfo* FindVideoMode(uint8_t mode) {
  for (const VideoModeInfo& m : kModes) {
    if (m.mode == mode) return &m;
  }
  return nullptr;
}

BiosVideo::BiosVideo(Machine& machine) : machine_(machine), vga_(machine.Get<Vga>()) {
  Memory& mem = machine.memory();
  mem.WriteBlock(FarPtr{kBiosSegment, kRomFontOffset8x8}.Linear(), kRomFont8x8);
  mem.WriteBlock(FarPtr{kBiosSegment, kRomFontOffset8x14}.Linear(), kRomFont8x14);
  mem.WriteBlock(FarPtr{kBiosSegment, kRomFontOffset8x16}.Linear(), kRomFont8x16);
  // The alternate glyph table starts with its end mark, so a program that walks it finds no
  // replacement glyphs.
  mem.Write8(FarPtr{kBiosSegment, kAltFontOffset}.Linear(), 0);
  // Vector 1Fh points at characters 128-255, hence the offset of 128 glyphs of 8 bytes; vector 43h
  // points at the start of the same font.
  machine.SetVector(0x1F, {kBiosSegment, kRomFontOffset8x8 + 128 * 8});
  machine.SetVector(0x43, {kBiosSegment, kRomFontOffset8x8});

  handler_ = machine.InstallHandler([this](Regs& r) { Int10(r); });
  machine.SetVector(0x10, handler_);
  machine.SetVideoOutput(this);

  const MachineProfile& p = machine.profile();
  // Both values have to be set before SetMode, which picks the text font and row count from
  // scan_lines_.
  scan_lines_ = caps().text_lines;
  display_combination_ = caps().display;
  bool mono = p.video == VideoAdapter::kMda;
  int rows = p.rows;
  // 43 rows need 350 lines with the 8-line font (350 / 8 = 43); the VGA's usual 400 lines would
  // give 50.
  if (rows == 43 && (p.video == VideoAdapter::kVga)) scan_lines_ = 350;
  SetMode(mono ? 0x07 : 0x03);
  // SetMode has laid out the adapter's own font, so taller screens load a smaller one afterwards:
  // on 400 lines, 14-line glyphs give 28 rows and 8-line glyphs 50.
  if (caps().ega_calls && rows > 25) {
    LoadRomFont(rows == 28 ? 14 : 8);
  }
}

BiosVideo::~BiosVideo() {
  // Another component may have become the video output since, and its registration must stay.
  if (machine_.video_output() == this) machine_.SetVideoOutput(nullptr);
  machine_.RemoveHandler(handler_);
}

namespace {
// The static tables outlive every caller, so caps() can hand out a reference. An adapter without a
// case of its own gets the CGA's abilities.
const VideoCaps* CapsFor(VideoAdapter a) {
  static const VideoCaps vga{true, true, true, 0x08, 400, 16, true};
  static const VideoCaps mcga{false, true, true, 0x0C, 400, 16, true};
  static const VideoCaps ega{true, false, true, 0, 350, 14, false};
  static const VideoCaps cga{false, false, false, 0, 200, 8, false};
  static const VideoCaps mda{false, false, false, 0, 350, 14, false};
  switch (a) {
    case VideoAdapter::kVga:
      return &vga;
    case VideoAdapter::kMcga:
      return &mcga;
    case VideoAdapter::kEga:
      return &ega;
    case VideoAdapter::kMda:
      return &mda;
    default:
      return &cga;
  }
}
}  // namespace

const VideoCaps& BiosVideo::caps() const {
  return *CapsFor(machine_.profile().video);
}

// Looks the mode up from the data area's mode byte on each call, and falls back to kUnknownMode,
// so callers never have to handle a missing entry.
const VideoModeInfo& BiosVideo::mode_info() const {
  const VideoModeInfo* m = FindVideoMode(Bda8(0x49));
  return m ? *m : kUnknownMode;
}

// The page size at 40:4C separates the pages: in mode 3 with 4096-byte pages, page 1 starts at
// B8000h + 1000h = B9000h. The mask keeps the page number within 0-7.
uint32_t BiosVideo::PageBase(int page) const {
  return uint32_t{mode_info().segment} * 16 + static_cast<uint32_t>(page & 7) * Bda16(0x4C);
}

// --- mode set ---------------------------------------------------------------------------

void BiosVideo::SetMode(uint8_t mode_byte) {
  // Bit 7 of the mode number asks for the picture to be kept; it is stripped before the lookup and
  // recorded in bit 7 of 40:87.
  bool keep_memory = (mode_byte & 0x80) != 0;
  uint8_t mode = mode_byte & 0x7F;
  const VideoModeInfo* found = FindVideoMode(mode);
  const VideoModeInfo& m = found ? *found : kUnknownMode;
  Memory& mem = machine_.memory();

  SetBda8(0x49, mode);
  SetBda16(0x4A, static_cast<uint16_t>(m.cols));
  // Page 0 and home cursors must be in place before ApplyFont below, because that path ends in
  // UpdateCursorRegisters, which reads these fields.
  SetBda16(0x4E, 0);
  for (int i = 0; i < 16; ++i) SetBda8(static_cast<uint16_t>(0x50 + i), 0);
  SetBda8(0x62, 0);
  SetBda16(0x63, m.mono ? 0x3B4 : 0x3D4);
  SetBda8(0x65, m.text ? (m.cols == 80 ? 0x29 : 0x28) : (m.cols == 80 ? 0x1E : 0x0E));
  SetBda8(0x66, 0x30);
  SetBda8(0x87, static_cast<uint8_t>((keep_memory ? 0x80 : 0) | 0x60));
  SetBda8(0x88, 0x09);
  SetBda8(0x89, 0x11);

  vga_.set_misc_output(m.mono ? 0x66 : 0x67);
  vga_.LoadDefaultPalette();
  vga_.set_attr(0x10, m.text ? (m.mono ? 0x0E : 0x0C) : (mode == 0x13 ? 0x41 : 0x01));
  vga_.set_attr(0x11, 0);
  vga_.set_attr(0x12, 0x0F);
  vga_.set_attr(0x13, m.text ? 0x08 : 0);
  vga_.set_seq(0x03, 0);
  vga_.set_crtc(0x11, 0x0E);  // unprotected while the BIOS sets the mode
  vga_.set_start_address(0);
  vga_.set_cursor_address(0);
  vga_.set_crtc(0x13, static_cast<uint8_t>(m.cols / 2));

  // 200-line modes are scanned twice: 400 lines at 70 Hz.
  int lines = m.text ? scan_lines_ : (m.height == 200 ? 400 : m.height);
  ScanTiming timing;
  timing.drawn_lines = lines;
  // Only 480-line modes need their own frame length and sync line; the others keep ScanTiming's
  // defaults.
  if (lines == 480) {
    timing.total_lines = 525;
    timing.sync_line = 490;
  }
  vga_.set_timing(timing);

  if (m.text) {
    // A 16-line font fits the 400-line screen only; at 350 lines the 14-line font keeps 25 rows
    // (350 / 14 = 25).
    ApplyFont(caps().text_font == 16 && scan_lines_ != 400 ? 14 : caps().text_font);
    if (!keep_memory) {
      vga_.ClearPlanes(0x0B);  // plane 2 holds the font
      // Blank cells, grey on black, in one block write.
      std::vector<uint8_t> blank(m.clear_bytes);
      for (size_t i = 0; i < blank.size(); ++i) blank[i] = i & 1 ? 0x07 : 0x20;
      mem.WriteBlock(uint32_t{m.segment} * 16, blank);
    }
    SetBda16(0x60, 0x0607);
  } else {
    // The character height follows the picture height: 480 lines give 16 and 30 rows, 350 give 14
    // and 25 rows, 200 give 8 and 25 rows. A height of 0 falls back to 25 rows, since it cannot be
    // divided into characters.
    int ch = m.height >= 480 ? 16 : m.height >= 350 ? 14 : 8;
    int rows = m.height > 0 ? m.height / ch : 25;
    vga_.set_crtc(0x09, static_cast<uint8_t>(ch - 1));
    SetBda8(0x84, static_cast<uint8_t>(rows - 1));
    SetBda16(0x85, static_cast<uint16_t>(ch));
    // Page bytes: one plane's share of the picture (64000 in mode 13h).
    uint32_t page =
        m.segment == 0xA000 ? uint32_t(m.width) * m.height / (mode == 0x13 ? 1 : 8) : m.clear_bytes;
    SetBda16(0x4C, static_cast<uint16_t>(page > 0xFFFF ? 0 : page));
    if (!keep_memory) {
      // The planes and the text screen are one memory on a VGA.
      vga_.ClearPlanes(0x0F);
      mem.Fill(0xB8000, 0, 0x8000);
      if (m.segment != 0xA000) mem.Fill(uint32_t{m.segment} * 16, 0, m.clear_bytes);
    }
    SetBda16(0x60, 0x0607);
    // Vector 43h has to name a font of the same height as the one stored at 40:85, because
    // programs that draw their own graphics text use the two together.
    machine_.SetVector(0x43, {kBiosSegment, ch == 16   ? kRomFontOffset8x16
                                            : ch == 14 ? kRomFontOffset8x14
                                                       : kRomFontOffset8x8});
  }
  ProgramVgaMode(vga_, mode);
  // Sets bit 7 again, which write-protects CRTC registers 0-7 now that the mode is programmed.
  vga_.set_crtc(0x11, 0x8E);
  // Comes last because the cursor shape is scaled to the cell height, which the steps above
  // settle.
  UpdateCursorRegisters();
}

// Puts the ROM font of `height` lines into block 0 and lays the text rows out for it.
void BiosVideo::ApplyFont(int height) {
  CopyRomFont(height, 0, /*clear_below=*/true);
  LayOutRows(height);
}

// The glyphs of the ROM font of `height` lines into a font block; the slots' lines below
// the glyphs are cleared or keep their bits.
void BiosVideo::CopyRomFont(int height, int block, bool clear_below) {
  auto rom = RomFont(height);
  auto slots = vga_.font_plane().subspan(Vga::FontBlockOffset(block), 256 * 32);
  for (int ch = 0; ch < 256; ++ch) {
    for (int line = 0; line < 32; ++line) {
      if (line < height) {
        slots[ch * 32 + line] = rom[ch * height + line];
      } else if (clear_below) {
        slots[ch * 32 + line] = 0;
      }
    }
  }
}

// As many rows of `height` scan lines as the text mode's lines hold: CRTC cell height and
// display end, rows and character height, and the page size they make.
void BiosVideo::LayOutRows(int height) {
  // 400 lines hold 25 rows of 16 or 50 rows of 8. The lower bound of 1 keeps the row fields from
  // going below zero when a font is taller than the screen.
  int rows = std::max(1, scan_lines_ / height);
  // The cell height uses the low five bits only; the upper three belong to other CRTC settings and
  // are preserved.
  vga_.set_crtc(0x09, static_cast<uint8_t>((vga_.crtc(0x09) & 0xE0) | (height - 1)));
  // Register 12h takes the low eight bits of the last line: 25 * 16 - 1 = 399 = 18Fh is written as
  // 8Fh.
  vga_.set_crtc(0x12, static_cast<uint8_t>(rows * height - 1));
  SetBda8(0x84, static_cast<uint8_t>(rows - 1));
  SetBda16(0x85, static_cast<uint16_t>(height));
  // Rounds the page up to a multiple of 256 bytes: 80 x 25 cells take 4000 bytes and become 4096,
  // and 80 x 50 take 8000 and become 8192.
  int page_bytes = (rows * cols() * 2 + 0xFF) & ~0xFF;
  SetBda16(0x4C, static_cast<uint16_t>(page_bytes));
  UpdateCursorRegisters();
}

bool BiosVideo::HasRomFont(int height) const {
  // The MCGA has the 16-line font but not the EGA font calls, so 8 and 14 are refused there. An
  // EGA is the opposite case, and any other height is refused everywhere.
  return height == 16 ? caps().font16 : (height == 8 || height == 14) && caps().ega_calls;
}

bool BiosVideo::LoadRomFont(int height) {
  // Row layout only makes sense in text modes, so a graphics mode is left untouched and the caller
  // gets false.
  if (!HasRomFont(height) || !mode_info().text) return false;
  ApplyFont(height);
  return true;
}

// --- cursor -----------------------------------------------------------------------------

// The CRTC cursor lines for a shape given in the 8-line terms most programs use: a VGA or
// EGA BIOS scales such values to the font. Bit 5 of the start line (or a start line below
// the end line) hides the cursor.
void BiosVideo::UpdateCursorRegisters() {
  int page = Bda8(0x62) & 7;
  int col = Bda8(static_cast<uint16_t>(0x50 + page * 2));
  int row = Bda8(static_cast<uint16_t>(0x51 + page * 2));
  // The CRTC counts cells, not bytes, so the page offset is halved. On a page at byte 4096, row 2,
  // column 5 of 80 gives 2048 + 160 + 5 = 2213.
  vga_.set_cursor_address(static_cast<uint16_t>(Bda16(0x4E) / 2 + row * cols() + col));

  uint8_t start = Bda8(0x61), end = Bda8(0x60);
  int h = vga_.cell_height();
  // A hidden shape goes to the registers unscaled, so bit 5 or the reversed lines still hide it
  // there.
  uint8_t crtc_start = start & 0x3F, crtc_end = end & 0x1F;
  bool hidden = (start & 0x60) == 0x20 || (start & 0x1F) > (end & 0x1F);
  if (!hidden) {
    int s = start & 0x1F, e = end & 0x1F;
    // End lines below 8 are taken as 8-line terms. Shape 6-7 in a 16-line cell becomes 6 * 16 / 8
    // = 12 to 8 * 16 / 8 - 1 = 15; adding 1 before scaling keeps the end on the cell's last line.
    // Larger end lines are used as given, then limited to the cell.
    if (e < 8 && h > 8) {
      s = s * h / 8;
      e = (e + 1) * h / 8 - 1;
    }
    crtc_start = static_cast<uint8_t>(std::min(s, h - 1));
    crtc_end = static_cast<uint8_t>(std::min(e, h - 1));
  }
  vga_.set_crtc(0x0A, static_cast<uint8_t>((vga_.crtc(0x0A) & 0xC0) | crtc_start));
  vga_.set_crtc(0x0B, static_cast<uint8_t>((vga_.crtc(0x0B) & 0xE0) | crtc_end));
}

void BiosVideo::SetCursorShape(uint8_t start, uint8_t end) {
  SetBda8(0x61, start);
  SetBda8(0x60, end);
  UpdateCursorRegisters();
}

void BiosVideo::SetCursorPos(int page, int row, int col) {
  page &= 7;
  SetBda8(static_cast<uint16_t>(0x50 + page * 2), static_cast<uint8_t>(col));
  SetBda8(static_cast<uint16_t>(0x51 + page * 2), static_cast<uint8_t>(row));
  // Each page remembers its own position, but there is one hardware cursor, so it moves only for
  // the page on display.
  if (page == (Bda8(0x62) & 7)) UpdateCursorRegisters();
}

// --- text output ------------------------------------------------------------------------

void BiosVideo::ScrollWindow(bool up, int lines, uint8_t attr, int top, int left, int bottom,
                             int right) {
  if (!mode_info().text) return;
  int w = cols();
  // The right and bottom edges are trimmed to the screen, so callers may pass oversized corners; a
  // window left empty does nothing.
  bottom = std::min(bottom, rows() - 1);
  right = std::min(right, w - 1);
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  // Zero lines, or more than the window holds, blanks the whole window.
  if (lines <= 0 || lines > height) lines = height;
  Memory& mem = machine_.memory();
  uint32_t base = PageBase(Bda8(0x62));
  auto cell = [&](int row, int col) { return base + static_cast<uint32_t>((row * w + col) * 2); };
  // Rows are visited in the direction of the scroll so that each source row is read before it is
  // overwritten. Scrolling rows 5-10 up by 2 copies 7 to 5 and so on to 10 to 8, then blanks 9 and
  // 10.
  for (int i = 0; i < height; ++i) {
    int row = up ? top + i : bottom - i;
    int from = up ? row + lines : row - lines;
    bool blank = up ? from > bottom : from < top;
    for (int col = left; col <= right; ++col) {
      uint16_t v = blank ? static_cast<uint16_t>(attr << 8 | 0x20) : mem.Read16(cell(from, col));
      mem.Write16(cell(row, col), v);
    }
  }
}

void BiosVideo::WriteCells(uint8_t ch, uint8_t attr, int count, bool with_attr) {
  if (!mode_info().text) return;
  int page = Bda8(0x62) & 7;
  int col = Bda8(static_cast<uint16_t>(0x50 + page * 2));
  int row = Bda8(static_cast<uint16_t>(0x51 + page * 2));
  int start = row * cols() + col;
  // Cells are counted linearly, so a long run continues on the next row and stops at the end of
  // the screen. The cursor stays where it was.
  int end = std::min(start + count, rows() * cols());
  Memory& mem = machine_.memory();
  uint32_t base = PageBase(page);
  for (int i = start; i < end; ++i) {
    mem.Write8(base + static_cast<uint32_t>(i * 2), ch);
    if (with_attr) mem.Write8(base + static_cast<uint32_t>(i * 2 + 1), attr);
  }
}

void BiosVideo::Teletype(uint8_t ch) {
  int page = Bda8(0x62) & 7;
  int col = Bda8(static_cast<uint16_t>(0x50 + page * 2));
  int row = Bda8(static_cast<uint16_t>(0x51 + page * 2));
  int w = cols(), h = rows();
  uint32_t base = PageBase(page);
  Memory& mem = machine_.memory();
  switch (ch) {
    case 0x07:
      break;
    case 0x08:
      if (col > 0) --col;
      break;
    case 0x0A:
      ++row;
      break;
    case 0x0D:
      col = 0;
      break;
    default:
      // Only the character byte is written, so the cell keeps the colour it already had.
      if (mode_info().text) mem.Write8(base + static_cast<uint32_t>((row * w + col) * 2), ch);
      if (++col >= w) {
        col = 0;
        ++row;
      }
  }
  // Line feed and wrapping can both leave the row one past the end. After a character at row 24,
  // column 79 of an 80 x 25 screen, the cursor is at row 25, column 0; one scroll brings it back
  // to row 24. In graphics modes ScrollWindow returns at once, but the row is still pulled back.
  if (row >= h) {
    // The new line takes the attribute of the cell the cursor is on.
    uint8_t attr = mem.Read8(base + static_cast<uint32_t>(((h - 1) * w + col) * 2 + 1));
    ScrollWindow(true, 1, attr, 0, 0, h - 1, w - 1);
    row = h - 1;
  }
  SetCursorPos(page, row, col);
}

// --- palette, DAC and fonts -------------------------------------------------------------

void BiosVideo::Palette(Regs& r) {
  Memory& mem = machine_.memory();
  uint8_t al = Lo(r.ax);
  bool dac_call = al >= 0x10;
  // Subfunctions from 10h up need a DAC and those below need the EGA palette calls, so an EGA
  // answers only the lower group and an MCGA only the upper.
  if (dac_call ? !caps().dac_calls : !caps().ega_calls) return;
  uint32_t table = FarPtr{r.es, r.dx}.Linear();
  switch (al) {
    case 0x00:
      if (Lo(r.bx) < 0x10) vga_.set_attr(Lo(r.bx), Hi(r.bx));
      break;
    case 0x01:
      vga_.set_attr(0x11, Hi(r.bx));
      break;
    case 0x02:
      // The table at ES:DX has 17 bytes: the 16 palette registers, then the border colour.
      for (int i = 0; i < 16; ++i) vga_.set_attr(i, mem.Read8(table + i));
      vga_.set_attr(0x11, mem.Read8(table + 16));
      break;
    case 0x03:
      vga_.set_blink(Lo(r.bx) != 0);
      // Mirrors the blink choice into bit 5 of the mode register copy at 40:65, so programs that
      // read it see the current state.
      SetBda8(0x65, static_cast<uint8_t>((Bda8(0x65) & ~0x20) | (Lo(r.bx) ? 0x20 : 0)));
      break;
    case 0x07:
      if (Lo(r.bx) < 0x10) SetHi(r.bx, vga_.attr(Lo(r.bx)));
      break;
    case 0x08:
      SetHi(r.bx, vga_.attr(0x11));
      break;
    case 0x09:
      for (int i = 0; i < 16; ++i) mem.Write8(table + i, vga_.attr(i));
      mem.Write8(table + 16, vga_.attr(0x11));
      break;
    case 0x10:
      vga_.dac(r.bx) = {static_cast<uint8_t>(Hi(r.dx) & 0x3F),
                        static_cast<uint8_t>(Hi(r.cx) & 0x3F),
                        static_cast<uint8_t>(Lo(r.cx) & 0x3F)};
      break;
    case 0x12:
      // The block stops at entry 255: BX = 250 with CX = 16 loads six entries. Each one takes
      // three bytes, red, green and blue, cut to the DAC's six bits.
      for (int i = 0; i < r.cx && r.bx + i < 256; ++i) {
        uint32_t at = table + static_cast<uint32_t>(i * 3);
        vga_.dac(r.bx + i) = {static_cast<uint8_t>(mem.Read8(at) & 0x3F),
                              static_cast<uint8_t>(mem.Read8(at + 1) & 0x3F),
                              static_cast<uint8_t>(mem.Read8(at + 2) & 0x3F)};
      }
      break;
    case 0x15: {
      const DacEntry& e = vga_.dac(r.bx);
      // Red returns in DH, green in CH and blue in CL, the same registers the set call takes them
      // from.
      SetHi(r.dx, e.r);
      r.cx = Word(e.g, e.b);
      break;
    }
    case 0x17:
      for (int i = 0; i < r.cx && r.bx + i < 256; ++i) {
        const DacEntry& e = vga_.dac(r.bx + i);
        uint32_t at = table + static_cast<uint32_t>(i * 3);
        mem.Write8(at, e.r);
        mem.Write8(at + 1, e.g);
        mem.Write8(at + 2, e.b);
      }
      break;
    default:
      break;
  }
}

void BiosVideo::Fonts(Regs& r) {
  if (!caps().ega_calls && !caps().font16) return;
  Memory& mem = machine_.memory();
  uint8_t al = Lo(r.ax);
  switch (al) {
    case 0x00:
    case 0x10: {
      // User glyphs: only the rows given change, the rest of each slot keeps its bits.
      int bytes = std::min<int>(Hi(r.bx), 32);
      auto plane = vga_.font_plane();
      size_t block = Vga::FontBlockOffset(Lo(r.bx));
      uint32_t src = FarPtr{r.es, r.bp}.Linear();
      // Loading stops at character 255: DX = F0h with CX = 32 changes 16 glyphs.
      for (int i = 0; i < r.cx && r.dx + i < 256; ++i) {
        for (int line = 0; line < bytes; ++line) {
          plane[block + static_cast<size_t>(r.dx + i) * 32 + line] =
              mem.Read8(src + static_cast<uint32_t>(i * Hi(r.bx) + line));
        }
      }
      // The 10h form also refits the rows to the new height; the 00h form changes the glyph shapes
      // alone.
      if (al == 0x10 && bytes > 0 && mode_info().text) LayOutRows(bytes);
      break;
    }
    case 0x01:
    case 0x11:
    case 0x02:
    case 0x12:
    case 0x04:
    case 0x14: {
      // The low digit picks the font: 1 is 14 lines, 2 is 8 and 4 is 16.
      int height = (al & 0x0F) == 1 ? 14 : (al & 0x0F) == 2 ? 8 : 16;
      if (!HasRomFont(height)) break;
      // With bit 4 set the font goes to block 0 and the screen is laid out again; otherwise it is
      // copied to block BL and rows and cursor stay as they are.
      if (al & 0x10) {
        LoadRomFont(height);
      } else {
        CopyRomFont(height, Lo(r.bx), /*clear_below=*/false);
      }
      break;
    }
    case 0x03:
      vga_.set_seq(0x03, Lo(r.bx));
      break;
    case 0x20:
      machine_.SetVector(0x1F, {r.es, r.bp});
      break;
    case 0x21:
      machine_.SetVector(0x43, {r.es, r.bp});
      break;
    case 0x22:
      machine_.SetVector(0x43, {kBiosSegment, kRomFontOffset8x14});
      break;
    case 0x23:
      machine_.SetVector(0x43, {kBiosSegment, kRomFontOffset8x8});
      break;
    case 0x24:
      machine_.SetVector(0x43, {kBiosSegment, kRomFontOffset8x16});
      break;
    case 0x30: {
      FarPtr table{};
      // BH selects whose address is returned; values without a case get the empty alternate table.
      // CX and DL describe the current screen, not the table asked for.
      switch (Hi(r.bx)) {
        case 0:
          table = machine_.GetVector(0x1F);
          break;
        case 1:
          table = machine_.GetVector(0x43);
          break;
        case 2:
          table = {kBiosSegment, kRomFontOffset8x14};
          break;
        case 3:
          table = {kBiosSegment, kRomFontOffset8x8};
          break;
        case 4:
          table = {kBiosSegment, kRomFontOffset8x8 + 128 * 8};
          break;
        case 6:
          table = {kBiosSegment, kRomFontOffset8x16};
          break;
        default:
          table = {kBiosSegment, kAltFontOffset};
          break;
      }
      r.es = table.segment;
      r.bp = table.offset;
      r.cx = Bda16(0x85);
      SetLo(r.dx, Bda8(0x84));
      break;
    }
    default:
      break;
  }
}

// --- int 10h ----------------------------------------------------------------------------

void BiosVideo::Int10(Regs& r) {
  uint8_t ah = Hi(r.ax), al = Lo(r.ax);
  int page = Hi(r.bx) & 7;
  Memory& mem = machine_.memory();
  // The SuperVGA chipset's own functions come first (some share a standard function's AH).
  if (SvgaChipset* chipset = machine_.Find<SvgaChipset>(); chipset && chipset->Int10(r)) return;
  switch (ah) {
    case 0x00:
      SetMode(al);
      break;
    case 0x01:
      SetCursorShape(Hi(r.cx), Lo(r.cx));
      break;
    case 0x02:
      SetCursorPos(page, Hi(r.dx), Lo(r.dx));
      break;
    case 0x03:
      r.dx = Word(Bda8(static_cast<uint16_t>(0x51 + page * 2)),
                  Bda8(static_cast<uint16_t>(0x50 + page * 2)));
      r.cx = Word(Bda8(0x61), Bda8(0x60));
      break;
    case 0x05:
      if (al < 8 && mode_info().text) {
        SetBda8(0x62, al);
        // The offset in the data area is in bytes and the start address in cells: page 2 of
        // 4096-byte pages gives 8192 and 4096. UpdateCursorRegisters then moves the cursor to the
        // new page's position.
        SetBda16(0x4E, static_cast<uint16_t>(al * Bda16(0x4C)));
        vga_.set_start_address(static_cast<uint16_t>(Bda16(0x4E) / 2));
        UpdateCursorRegisters();
      }
      break;
    case 0x06:
    case 0x07:
      ScrollWindow(ah == 0x06, al, Hi(r.bx), Hi(r.cx), Lo(r.cx), Hi(r.dx), Lo(r.dx));
      break;
    case 0x08: {
      int col = Bda8(static_cast<uint16_t>(0x50 + page * 2));
      int row = Bda8(static_cast<uint16_t>(0x51 + page * 2));
      // The cell's low byte is the character and its high byte the attribute, so one word read
      // fills AL and AH.
      r.ax = mem.Read16(PageBase(page) + static_cast<uint32_t>((row * cols() + col) * 2));
      break;
    }
    case 0x09:
    case 0x0A:
      WriteCells(al, Lo(r.bx), r.cx, ah == 0x09);
      break;
    case 0x0E:
      Teletype(al);
      break;
    case 0x0F:
      r.ax = Word(static_cast<uint8_t>(cols()), Bda8(0x49));
      SetHi(r.bx, Bda8(0x62));
      break;
    case 0x10:
      Palette(r);
      break;
    case 0x11:
      Fonts(r);
      break;
    case 0x12:
      if (Lo(r.bx) == 0x10 && caps().info_call) {
        // colour or mono; the memory in 64 KB steps up to the 256 KB an EGA BIOS can say
        const int code = VideoMemoryCodeOf(machine_.profile().vram_kb);
        const auto memory = static_cast<uint8_t>(caps().display == 0x0C ? 0 : std::min(code, 3));
        r.bx = Word(mode_info().mono ? 1 : 0, memory);
        r.cx = Word(0, 0x09);  // no feature bits, switches 9
      } else if (Lo(r.bx) == 0x30 && caps().display == 0x08 && al <= 2) {
        static constexpr int kLines[] = {200, 350, 400};
        // Only stores the choice; the screen changes at the next mode set, when SetMode reads
        // scan_lines_. AL = 12h tells the caller that the call is supported.
        scan_lines_ = kLines[al];
        SetLo(r.ax, 0x12);
      }
      break;
    case 0x1A:
      if (al <= 1 && caps().display != 0) {
        SetLo(r.ax, 0x1A);
        // AL = 01h replaces the code that later AL = 00h calls return, without touching the
        // display itself.
        if (al == 0) r.bx = display_combination_;
        if (al == 1) display_combination_ = r.bx;
      }
      break;
    default:
      break;  // unknown functions leave every register as it was
  }
}

// --- what displays read -----------------------------------------------------------------

bool BiosVideo::IsText() const {
  return mode_info().text;
}

TextView BiosVideo::Text() const {
  TextView v;
  v.mode = Bda8(0x49);
  // The size comes from memory that programs can write, so it is clamped here, which keeps the
  // divisions by cols below from dividing by zero.
  v.cols = std::clamp(cols(), 1, 132);
  v.rows = std::clamp(rows(), 1, 60);
  uint32_t base = uint32_t{mode_info().segment} * 16 + Bda16(0x4E);
  v.cells = std::as_const(machine_.memory()).Ram(base, static_cast<size_t>(v.cols * v.rows * 2));
  // The cursor is taken relative to the first displayed cell: address 2213 with start 2048 gives
  // 165, which is row 2, column 5 at 80 columns.
  int cursor = vga_.cursor_address() - vga_.start_address();
  v.cursor_col = cursor >= 0 ? cursor % v.cols : 0;
  v.cursor_row = cursor >= 0 ? cursor / v.cols : 0;
  v.cell_height = vga_.cell_height();
  v.cursor_start = vga_.crtc(0x0A) & 0x1F;
  v.cursor_end = vga_.crtc(0x0B) & 0x1F;
  v.cursor_visible = !(vga_.crtc(0x0A) & 0x20) && v.cursor_start <= v.cursor_end &&
                     v.cursor_start < v.cell_height && v.cursor_row < v.rows;
  v.blink = vga_.blink();
  v.change_count = ChangeCount();
  // Each visible row gets the change count of its own bytes. TextScreen::Update compares it with
  // the count it last saw to skip untouched rows.
  for (int row = 0; row < v.rows && row < kMaxTextRows; ++row) {
    v.row_changes[row] = machine_.memory().VideoChangeIn(
        base + static_cast<uint32_t>(row * v.cols * 2), static_cast<size_t>(v.cols * 2));
  }
  return v;
}

uint64_t BiosVideo::ChangeCount() const {
  return machine_.memory().video_changes();
}

int64_t BiosVideo::NextBlinkNs(int64_t now_ns) const {
  if (!mode_info().text) return kNever;
  TextView v = Text();
  // The renderer's phases: the cursor every 8 frames, blinking characters every 16.
  int frames = 0;
  if (v.cursor_visible) frames = 8;
  // The attributes are searched only when the cursor is not blinking, since every 16-frame change
  // also falls on an 8-frame one. Attributes are the odd bytes, and bit 7 marks a blinking cell.
  if (!frames && v.blink) {
    for (size_t i = 1; i < v.cells.size(); i += 2) {
      if (v.cells[i] & 0x80) {
        frames = 16;
        break;
      }
    }
  }
  if (!frames) return kNever;
  const ScanTiming& timing = vga_.timing();
  // The lower bound of 1 keeps the division below from dividing by zero if the timing is empty.
  int64_t phase = std::max<int64_t>(1, timing.line_ns * timing.total_lines) * frames;
  // Gives the next phase boundary strictly after now: with a phase of 100, both 200 and 250 give
  // 300.
  return (now_ns / phase + 1) * phase;
}

void BiosVideo::Render(GraphicsView& view) const {
  const VideoModeInfo& m = mode_info();
  if (m.text) {
    RenderText(vga_, Text(), machine_.now_ns(), view);
  } else if (m.segment == 0xA000 && m.width > 0) {
    RenderGraphics(vga_, m.width, m.height, view);
  } else {
    // CGA modes and unknown numbers: nothing is drawn.
    view.width = m.width ? m.width : 640;
    view.height = m.height ? m.height : 480;
    view.rgb.assign(static_cast<size_t>(view.width) * view.height, 0);
  }
}

void BiosVideo::RenderRows(GraphicsView& view, int first_row, int last_row) const {
  // Graphics modes have no partial path, so the whole picture is rendered whatever rows were asked
  // for.
  if (!mode_info().text) {
    Render(view);
    return;
  }
  RenderTextRows(vga_, Text(), machine_.now_ns(), view, first_row, last_row);
}

std::span<const uint8_t> BiosVideo::Glyph(uint8_t ch) const {
  size_t at = Vga::FontBlockOffset(vga_.font_block()) + size_t{ch} * 32;
  // Returns only the lines the current cell shows, at most the slot's 32. The span points into the
  // font plane, so a later font load changes what it shows.
  return vga_.font_plane().subspan(at, static_cast<size_t>(std::min(vga_.cell_height(), 32)));
}

uint32_t BiosVideo::TextColor(int index) const {
  return vga_.TextRgb(index);
}

}  // namespace platform
