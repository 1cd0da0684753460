/*
 * Decodes the ports 3B0h-3DFh into register files and the DAC, and derives text colours and the
 * beam position from them. Port accesses enter through Read and Write, which drop those to the
 * CRTC address group not selected and let the chipset extension take indexed registers ahead of
 * the VGA's own. Index registers, the attribute flip-flop and the DAC's part counters keep their
 * state between accesses, so programs must select an index before moving data.
 */
#include "platform/video/vga.h"

#include <algorithm>

namespace platform {

Vga::Vga(Machine& machine) : machine_(machine), planes_(kPlanes * kPlaneBytes) {
  attr_index_ = 0x20;
  attr_[0x10] = 0x0C;
  attr_[0x12] = 0x0F;
  seq_[0x02] = 0x0F;
  gc_[0x08] = 0xFF;
  LoadDefaultPalette();
  ports_ = machine.ports().Attach(0x3B0, 0x3DF,
                                  {.read8 = [this](uint16_t port) { return Read(port); },
                                   .write8 = [this](uint16_t port, uint8_t v) { Write(port, v); }});
}

void Vga::set_cursor_address(uint16_t a) {
  Changed();
  crtc_[0x0E] = static_cast<uint8_t>(a >> 8);
  crtc_[0x0F] = static_cast<uint8_t>(a);
}

void Vga::set_start_address(uint16_t a) {
  Changed();
  crtc_[0x0C] = static_cast<uint8_t>(a >> 8);
  crtc_[0x0D] = static_cast<uint8_t>(a);
}

void Vga::ClearPlanes(uint8_t plane_mask) {
  Changed();
  for (int p = 0; p < kPlanes; ++p) {
    // Planes still zero are skipped, which leaves their pages untouched. A span taken from plane()
    // before a clear must not be written afterwards: its bit is gone, so the next clear would miss
    // those bytes.
    if (!(plane_mask & written_planes_ & (1 << p))) continue;
    std::fill_n(planes_.begin() + static_cast<ptrdiff_t>(p) * kPlaneBytes, kPlaneBytes, uint8_t{0});
    written_planes_ &= static_cast<uint8_t>(~(1 << p));
  }
}

size_t Vga::FontBlockOffset(int block) {
  // Bits 1-0 of the block count 16 KB steps and bit 2 adds 8 KB: block 5 is 16 + 8 = 24 KB.
  static constexpr size_t kKb[8] = {0, 16, 32, 48, 8, 24, 40, 56};
  return kKb[block & 7] * 1024;
}

uint32_t Vga::DacToRgb(const DacEntry& e) {
  auto up = [](uint8_t v) {
    v &= 0x3F;
    // Repeating the top two bits at the bottom stretches 0-63 to the full 0-255: 21 gives 85, 42
    // gives 170, 63 gives 255.
    return static_cast<uint32_t>((v << 2) | (v >> 4));
  };
  return up(e.r) << 16 | up(e.g) << 8 | up(e.b);
}

uint32_t Vga::TextRgb(int color) const {
  uint8_t p = attr_[color & 0x0F];
  uint8_t select = attr_[0x14];
  // Colour select supplies DAC index bits 7-4 when mode bit 7 is set, otherwise only bits 7-6.
  // With the defaults, colour 6 goes through palette value 14h to red 42, green 21, blue 0, which
  // is AA5500h.
  int index = (attr_[0x10] & 0x80) ? ((select & 0x0F) << 4) | (p & 0x0F)
                                   : ((select & 0x0C) << 4) | (p & 0x3F);
  return DacToRgb(dac_[index]);
}

void Vga::LoadDefaultPalette() {
  static constexpr uint8_t kPalette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                           0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
  for (int i = 0; i < 16; ++i) attr_[i] = kPalette[i];
  attr_[0x14] = 0;
  // Bits 2, 1, 0 primary red, green, blue (42); bits 5, 4, 3 secondary (21).
  for (int i = 0; i < 64; ++i) {
    auto level = [&](int primary_bit, int secondary_bit) {
      return static_cast<uint8_t>(((i >> primary_bit) & 1) * 42 + ((i >> secondary_bit) & 1) * 21);
    };
    dac_[i] = {level(2, 5), level(1, 4), level(0, 3)};
  }
}

uint8_t Vga::InputStatus1() const {
  const ScanTiming& t = timing_;
  int64_t frame_ns = t.line_ns * t.total_lines;
  int64_t in_frame = machine_.now_ns() % frame_ns;
  int line = static_cast<int>(in_frame / t.line_ns);
  int64_t in_line = in_frame % t.line_ns;
  bool blank = line >= t.drawn_lines || in_line >= t.drawn_ns;
  bool sync = line >= t.sync_line && line < t.sync_line + t.sync_lines;
  return static_cast<uint8_t>((blank ? 0x01 : 0) | (sync ? 0x08 : 0));
}

uint8_t Vga::Read(uint16_t port) {
  // Past this test the mono and colour ports can share cases. A read of the unselected status port
  // also ends here and so leaves the flip-flop alone.
  if ((port & 0xFFF0) != 0x3C0 && !CrtcSelected(port)) return 0xFF;
  switch (port) {
    case 0x3C0:
      return attr_index_;
    case 0x3C1:
      return attr((attr_index_ & 0x1F));
    case 0x3C2:
      return 0x00;  // input status 0
    case 0x3C4:
      return seq_index_;
    case 0x3C5:
      return ReadIndexed(VgaBank::kSequencer, seq_index_, seq(seq_index_));
    case 0x3C6:
      return pixel_mask_;
    case 0x3C7:
      return dac_state_;
    case 0x3C8:
      return dac_write_;
    case 0x3C9: {
      const DacEntry& e = dac_[dac_read_];
      uint8_t v = dac_read_part_ == 0 ? e.r : dac_read_part_ == 1 ? e.g : e.b;
      // The entry advances after its blue part; the 8-bit index wraps from 255 to 0.
      if (++dac_read_part_ == 3) {
        dac_read_part_ = 0;
        ++dac_read_;
      }
      return v;
    }
    case 0x3CC:
      return misc_;
    case 0x3CE:
      return gc_index_;
    case 0x3CF:
      return ReadIndexed(VgaBank::kGraphics, gc_index_, gc(gc_index_));
    case 0x3B4:
    case 0x3D4:
      return crtc_index_;
    case 0x3B5:
    case 0x3D5:
      return ReadIndexed(VgaBank::kCrtc, crtc_index_, crtc(crtc_index_));
    case 0x3BA:
    case 0x3DA:
      attr_data_next_ = false;
      return InputStatus1();
    default: {
      uint8_t v = 0xFF;
      if (extension_) extension_->ReadPort(port, v);
      return v;
    }
  }
}

uint8_t Vga::ReadIndexed(VgaBank bank, uint8_t index, uint8_t own) const {
  // The VGA's own value goes in first, so an extension must leave it alone when it has no answer.
  uint8_t v = own;
  if (extension_) extension_->ReadIndexed(bank, index, v);
  return v;
}

bool Vga::WriteExtended(VgaBank bank, uint8_t index, uint8_t v) {
  // True means the chipset took the write, and the caller then leaves the VGA's own register
  // unchanged.
  return extension_ && extension_->WriteIndexed(bank, index, v);
}

void Vga::Write(uint16_t port, uint8_t v) {
  if ((port & 0xFFF0) != 0x3C0 && !CrtcSelected(port)) return;
  // Marked before decoding, so that direct stores and writes taken by the extension count too.
  Changed();
  switch (port) {
    case 0x3C0:
      if (attr_data_next_) {
        set_attr(attr_index_ & 0x1F, v);
      } else {
        // Bit 5 is kept for screen_on() and masked off when the index picks a register, so writing
        // 00h selects palette entry 0 and blanks the picture.
        attr_index_ = static_cast<uint8_t>(v & 0x3F);
      }
      attr_data_next_ = !attr_data_next_;
      break;
    case 0x3C2:
      misc_ = v;
      break;
    case 0x3C4:
      seq_index_ = v;
      break;
    case 0x3C5:
      if (!WriteExtended(VgaBank::kSequencer, seq_index_, v)) set_seq(seq_index_, v);
      break;
    case 0x3C6:
      pixel_mask_ = v;
      break;
    case 0x3C7:
      dac_read_ = v;
      dac_read_part_ = 0;
      dac_state_ = 3;
      break;
    case 0x3C8:
      dac_write_ = v;
      dac_write_part_ = 0;
      dac_state_ = 0;
      break;
    case 0x3C9: {
      uint8_t c = static_cast<uint8_t>(v & 0x3F);
      if (dac_write_part_ == 0) dac_latch_.r = c;
      if (dac_write_part_ == 1) dac_latch_.g = c;
      // Red and green wait in the latch until blue arrives, so an unfinished triple never alters
      // the DAC; a new write index restarts at red.
      if (dac_write_part_ == 2) {
        dac_latch_.b = c;
        dac_[dac_write_++] = dac_latch_;
        dac_write_part_ = 0;
      } else {
        ++dac_write_part_;
      }
      break;
    }
    case 0x3CE:
      gc_index_ = v;
      break;
    case 0x3CF:
      if (!WriteExtended(VgaBank::kGraphics, gc_index_, v)) set_gc(gc_index_, v);
      break;
    case 0x3B4:
    case 0x3D4:
      crtc_index_ = v;
      break;
    case 0x3B5:
    case 0x3D5:
      // The chipset is asked before the write protection, which therefore does not apply to what
      // it takes.
      if (WriteExtended(VgaBank::kCrtc, crtc_index_, v)) break;
      // Only port writes are held back; set_crtc() bypasses this. With 1Fh in register 07h, a
      // protected write of 00h leaves 0Fh.
      if (crtc_index_ <= 0x07 && (crtc_[0x11] & 0x80)) {
        // Write protection covers 00h-07h, except the line compare bit 4 of 07h.
        if (crtc_index_ == 0x07)
          crtc_[0x07] = static_cast<uint8_t>((crtc_[0x07] & ~0x10) | (v & 0x10));
        break;
      }
      set_crtc(crtc_index_, v);
      break;
    default:
      if (extension_) extension_->WritePort(port, v);
      break;
  }
}

}  // namespace platform
