#pragma once
// The video BIOS (int 10h) and the machine's VideoOutput: mode sets, cursor, pages,
// scrolling and teletype output, palette and DAC calls, fonts and rows, display
// combination and adapter information, answering per the profile's adapter. State lives
// where a PC keeps it: in the BIOS data area (segment 0040h) and in the Vga registers, so
// programs that read either see the same thing.
//
//   0040:0049 mode   004A columns   004C page bytes   004E page start   0050 cursor
//   (column, row) x 8 pages   0060 cursor end line, 0061 start line (as int 10h AH = 01h
//   was given them)   0062 page   0063 CRTC port   0065 mode select   0084 rows - 1
//   0085 character height   0087-0089 EGA/VGA information bytes
//
// The ROM font tables (8x8, its upper half, 8x14, 8x16) lie at kRomFontSegment in F000h
// for int 10h AX = 1130h and vectors 1Fh and 43h.

#include <cstdint>
#include <span>

#include "platform/machine/machine.h"
#include "platform/video/vga.h"
#include "platform/video/video_output.h"

namespace platform {

// What a mode number sets up. Graphics modes are listed so that a mode set stores them and
// clears their memory; drawing in them belongs to the graphics device.
struct VideoModeInfo {
  uint8_t mode;
  bool text;
  int cols;              // character columns
  int width, height;     // pixels of graphics modes (0 in text)
  uint16_t segment;      // video memory
  uint32_t clear_bytes;  // cleared at a mode set (text: filled with blank cells)
  bool mono;             // CRTC at 3B4h
};

const VideoModeInfo* FindVideoMode(uint8_t mode);

struct VideoCaps;  // what the profile's adapter offers (bios_video.cpp)

class BiosVideo : public Component, public VideoOutput {
 public:
  // Installs int 10h and sets the power-on mode: 3 (7 on an MDA) with profile.rows rows.
  explicit BiosVideo(Machine& machine);
  ~BiosVideo() override;

  void Int10(Regs& r);

  // VideoOutput
  bool IsText() const override;
  TextView Text() const override;
  void Render(GraphicsView& view) const override;
  void RenderRows(GraphicsView& view, int first_row, int last_row) const override;
  std::span<const uint8_t> Glyph(uint8_t ch) const override;
  uint32_t TextColor(int index) const override;
  uint64_t ChangeCount() const override;
  int64_t NextBlinkNs(int64_t now_ns) const override;

  // Services for other BIOS code and the console.
  void SetMode(uint8_t mode_byte);
  void SetCursorShape(uint8_t start, uint8_t end);
  void SetCursorPos(int page, int row, int col);
  // Loads a ROM font (8, 14 or 16 lines) into block 0 and redoes the rows; false when the
  // adapter has no such call.
  bool LoadRomFont(int height);

  // F000h addresses of the ROM font tables.
  static constexpr uint16_t kRomFontOffset8x8 = 0xA000;
  static constexpr uint16_t kRomFontOffset8x14 = 0xA800;
  static constexpr uint16_t kRomFontOffset8x16 = 0xB600;
  static constexpr uint16_t kAltFontOffset = 0xC600;  // empty 9-dot alternates table

 private:
  const VideoCaps& caps() const;
  // Active (low byte) and alternate display codes of AX = 1A00h; 1A01h sets them.
  uint16_t display_combination_ = 0;
  uint8_t Bda8(uint16_t off) const { return machine_.memory().Read8(kBdaBase + off); }
  uint16_t Bda16(uint16_t off) const { return machine_.memory().Read16(kBdaBase + off); }
  void SetBda8(uint16_t off, uint8_t v) { machine_.memory().Write8(kBdaBase + off, v); }
  void SetBda16(uint16_t off, uint16_t v) { machine_.memory().Write16(kBdaBase + off, v); }

  const VideoModeInfo& mode_info() const;
  int cols() const { return Bda16(0x4A) ? Bda16(0x4A) : 80; }
  int rows() const { return Bda8(0x84) + 1; }
  uint32_t PageBase(int page) const;  // linear address of a text page
  bool HasRomFont(int height) const;
  void ApplyFont(int height);
  void CopyRomFont(int height, int block, bool clear_below);
  void LayOutRows(int height);
  void UpdateCursorRegisters();
  void ScrollWindow(bool up, int lines, uint8_t attr, int top, int left, int bottom, int right);
  void Teletype(uint8_t ch);
  void WriteCells(uint8_t ch, uint8_t attr, int count, bool with_attr);
  void Palette(Regs& r);
  void Fonts(Regs& r);

  Machine& machine_;
  Vga& vga_;
  FarPtr handler_;
  int scan_lines_ = 400;  // of the next text mode set: 200, 350 or 400
};

}  // namespace platform
