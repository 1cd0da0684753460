#pragma once
// The video adapter's registers as programs reach them through ports, and its font memory.
// The video BIOS (bios_video.h) sits on top and programs them at a mode set; displays read
// them through the BIOS's VideoOutput. One class serves every adapter of the profile; the
// BIOS decides what each adapter answers.
//
//   3C0h        attribute controller: index (bit 5 = screen on) and data written in turn,
//               the flip-flop reset by a read of input status 1; 3C1h reads the data.
//                 00h-0Fh palette, 10h mode (bit 0 graphics, bit 3 blink, bit 7 P5-4 from
//                 14h), 11h overscan, 12h plane enable, 13h panning, 14h colour select
//   3C2h        misc output (write; read 3CCh): bit 0 = CRTC at 3Dxh (else 3Bxh)
//   3C4h/3C5h   sequencer 00h-04h (03h font block select)
//   3C6h        DAC pixel mask
//   3C7h        DAC read index (write) / DAC state (read: 0 after a write index, 3 after a
//               read index); 3C8h write index; 3C9h data, three 6-bit values per entry
//   3CEh/3CFh   graphics controller 00h-08h
//   3D4h/3D5h   CRTC 00h-18h (3B4h/3B5h in mono); 11h bit 7 protects 00h-07h
//   3DAh        input status 1 (3BAh in mono): bit 0 = not drawing (horizontal or
//               vertical blank), bit 3 = vertical sync; both follow emulated time
//
// Indices that a plain VGA lacks are not stored and read FFh, so that chipset probes find
// no extended registers; a SuperVGA chipset (svga_chipsets.h) answers for the indices and
// ports it has, before the VGA's own registers. The ports of the CRTC address set that misc output
// bit 0 does not select read FFh.
//
// Video memory is four planes of 64 KB (vga_memory.h maps them at A0000h for the CPU,
// vga_render.h draws them). Font memory is plane 2: eight blocks of 256 character slots of
// 32 bytes; block n starts at 0, 16, 32, 48, 8, 24, 40, 56 KB. The text screen itself
// stays plain RAM at B8000h (B0000h mono); a mode set clears it together with the planes,
// as the shared memory of a real VGA would be.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/zeroed_vector.h"
#include "platform/video/svga_chipsets.h"

namespace platform {

// Where the beam is, for input status 1. Defaults: 400 drawn lines of a 449-line frame at
// 31.78 us per line (70 Hz), sync two lines long.
struct ScanTiming {
  int64_t line_ns = 31'778;
  int64_t drawn_ns = 25'422;  // part of a line that is drawn
  int total_lines = 449;
  int drawn_lines = 400;
  int sync_line = 412;  // first line of vertical sync
  int sync_lines = 2;
};

struct DacEntry {
  uint8_t r = 0, g = 0, b = 0;  // 6-bit
};

class Vga : public Component {
 public:
  static constexpr int kCrtcCount = 0x19;
  static constexpr int kSeqCount = 0x05;
  static constexpr int kGcCount = 0x09;
  static constexpr int kAttrCount = 0x15;
  static constexpr size_t kPlaneBytes = 0x10000;
  static constexpr int kPlanes = 4;

  explicit Vga(Machine& machine);

  // Register files as the BIOS and displays see them (no protection, no flip-flop).
  uint8_t crtc(int index) const { return Within(index, kCrtcCount) ? crtc_[index] : 0xFF; }
  void set_crtc(int index, uint8_t v) {
    if (Within(index, kCrtcCount)) crtc_[index] = v;
    Changed();
  }
  uint8_t seq(int index) const { return Within(index, kSeqCount) ? seq_[index] : 0xFF; }
  void set_seq(int index, uint8_t v) {
    if (Within(index, kSeqCount)) seq_[index] = v;
    Changed();
  }
  uint8_t gc(int index) const { return Within(index, kGcCount) ? gc_[index] : 0xFF; }
  void set_gc(int index, uint8_t v) {
    if (Within(index, kGcCount)) gc_[index] = v;
    Changed();
  }
  uint8_t attr(int index) const { return Within(index, kAttrCount) ? attr_[index] : 0xFF; }
  void set_attr(int index, uint8_t v) {
    if (Within(index, kAttrCount)) attr_[index] = v;
    Changed();
  }
  uint8_t misc_output() const { return misc_; }
  void set_misc_output(uint8_t v) {
    misc_ = v;
    Changed();
  }
  // The non-const accessors of the DAC and the planes count as a change of the picture.
  DacEntry& dac(int index) {
    Changed();
    return dac_[index & 0xFF];
  }
  const DacEntry& dac(int index) const { return dac_[index & 0xFF]; }
  uint8_t pixel_mask() const { return pixel_mask_; }
  void set_pixel_mask(uint8_t v) {
    pixel_mask_ = v;
    Changed();
  }
  // The picture shows while the attribute index has bit 5 set (palette address source)
  // and sequencer 01h bit 5 (screen off) is clear; a BIOS mode set leaves both so.
  bool screen_on() const { return (attr_index_ & 0x20) && !(seq_[1] & 0x20); }
  void TurnScreenOn() {
    Changed();
    attr_index_ = 0x20;
    attr_data_next_ = false;
    seq_[1] = static_cast<uint8_t>(seq_[1] & ~0x20);
  }

  // Attribute bit 7 blinks (AC 10h bit 3) instead of selecting bright backgrounds.
  bool blink() const { return (attr_[0x10] & 0x08) != 0; }
  void set_blink(bool on) {
    Changed();
    attr_[0x10] = static_cast<uint8_t>((attr_[0x10] & ~0x08) | (on ? 0x08 : 0));
  }
  uint16_t crtc_port() const { return (misc_ & 1) ? 0x3D4 : 0x3B4; }
  // Cursor and screen start as CRTC word addresses (0Eh/0Fh, 0Ch/0Dh).
  uint16_t cursor_address() const { return static_cast<uint16_t>(crtc_[0x0E] << 8 | crtc_[0x0F]); }
  void set_cursor_address(uint16_t a);
  uint16_t start_address() const { return static_cast<uint16_t>(crtc_[0x0C] << 8 | crtc_[0x0D]); }
  void set_start_address(uint16_t a);
  // Scan lines per character row (CRTC 09h bits 4-0, plus one).
  int cell_height() const { return (crtc_[0x09] & 0x1F) + 1; }

  // The 8-bit RGB (0x00RRGGBB) that a 4-bit text colour shows through palette and DAC.
  uint32_t TextRgb(int color) const;
  static uint32_t DacToRgb(const DacEntry& e);

  // The four planes of video memory; plane 2 holds the character slots.
  std::span<uint8_t> plane(int p) {
    Changed();
    written_planes_ |= static_cast<uint8_t>(1 << (p & 3));
    return {planes_.data() + static_cast<size_t>(p & 3) * kPlaneBytes, kPlaneBytes};
  }
  std::span<const uint8_t> plane(int p) const {
    return {planes_.data() + static_cast<size_t>(p & 3) * kPlaneBytes, kPlaneBytes};
  }
  std::span<uint8_t> font_plane() { return plane(2); }
  std::span<const uint8_t> font_plane() const { return plane(2); }
  // Zeroes the planes whose bits are set in plane_mask (those not handed out for writing
  // since they were last zero are left as they are).
  void ClearPlanes(uint8_t plane_mask);
  static size_t FontBlockOffset(int block);
  // Block shown for attribute bit 3 = 0 (sequencer 03h bits 4, 1-0) or 1 (bits 5, 3-2).
  int font_block(bool attr_bit3 = false) const {
    const uint8_t s = seq_[3];
    return attr_bit3 ? ((s >> 2) & 0x03) | ((s >> 3) & 0x04) : (s & 0x03) | ((s >> 2) & 0x04);
  }

  void set_extension(VgaExtension* extension) { extension_ = extension; }

  void set_timing(const ScanTiming& t) { timing_ = t; }
  const ScanTiming& timing() const { return timing_; }
  uint8_t InputStatus1() const;

  // Loads the register defaults of the BIOS's 16 text colours: palette 00-05, 14h, 07,
  // 38h-3Fh and the 64 EGA colours in DAC 00h-3Fh.
  void LoadDefaultPalette();

 private:
  static bool Within(int index, int count) { return index >= 0 && index < count; }
  // Registers, DAC, planes and fonts are part of the picture: the display's change mark.
  void Changed() { machine_.memory().MarkVideoChange(); }
  uint8_t Read(uint16_t port);
  void Write(uint16_t port, uint8_t v);
  uint8_t ReadIndexed(VgaBank bank, uint8_t index, uint8_t own) const;
  bool WriteExtended(VgaBank bank, uint8_t index, uint8_t v);
  bool CrtcSelected(uint16_t port) const {
    return ((port & 0xFFF0) == 0x3D0) == ((misc_ & 1) != 0);
  }

  Machine& machine_;
  std::array<uint8_t, kCrtcCount> crtc_{};
  std::array<uint8_t, kSeqCount> seq_{};
  std::array<uint8_t, kGcCount> gc_{};
  std::array<uint8_t, kAttrCount> attr_{};
  std::array<DacEntry, 256> dac_{};
  uint8_t misc_ = 0x67;
  uint8_t crtc_index_ = 0, seq_index_ = 0, gc_index_ = 0, attr_index_ = 0;
  bool attr_data_next_ = false;  // the 3C0h flip-flop
  uint8_t pixel_mask_ = 0xFF;
  uint8_t dac_write_ = 0, dac_read_ = 0;
  int dac_write_part_ = 0, dac_read_part_ = 0;
  DacEntry dac_latch_;
  uint8_t dac_state_ = 0;
  ZeroedVector<uint8_t> planes_;  // kPlanes * kPlaneBytes, zero pages until used
  uint8_t written_planes_ = 0;    // bit p: plane p may hold other bytes than zeros
  ScanTiming timing_;
  VgaExtension* extension_ = nullptr;
  PortHandle ports_;
};

}  // namespace platform
