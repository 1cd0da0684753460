#include "platform/video/vga_modes.h"

namespace platform {

namespace {

enum class PaletteKind { kEga, kLow8High8, kIdentity };
enum class DacKind { kEga64, kLines200, kDefault256 };

struct ModeRegisters {
  uint8_t mode;
  uint8_t seq01, seq02, seq04;
  uint8_t gc05, gc06, gc07;
  int crtc09;  // -1: left to the text layout (font height)
  uint8_t crtc13, crtc14, crtc17;
  uint8_t attr10;
  PaletteKind palette;
  DacKind dac;
};

constexpr ModeRegisters kModeRegisters[] = {
    {0x00, 0x08, 0x03, 0x02, 0x10, 0x0E, 0x00, -1, 0x14, 0x1F, 0xA3, 0x0C, PaletteKind::kEga,
     DacKind::kEga64},
    {0x01, 0x08, 0x03, 0x02, 0x10, 0x0E, 0x00, -1, 0x14, 0x1F, 0xA3, 0x0C, PaletteKind::kEga,
     DacKind::kEga64},
    {0x02, 0x00, 0x03, 0x02, 0x10, 0x0E, 0x00, -1, 0x28, 0x1F, 0xA3, 0x0C, PaletteKind::kEga,
     DacKind::kEga64},
    {0x03, 0x00, 0x03, 0x02, 0x10, 0x0E, 0x00, -1, 0x28, 0x1F, 0xA3, 0x0C, PaletteKind::kEga,
     DacKind::kEga64},
    {0x07, 0x00, 0x03, 0x02, 0x10, 0x0A, 0x00, -1, 0x28, 0x0D, 0xA3, 0x0E, PaletteKind::kEga,
     DacKind::kEga64},
    {0x0D, 0x09, 0x0F, 0x06, 0x00, 0x05, 0x0F, 0xC0, 0x14, 0x00, 0xE3, 0x01,
     PaletteKind::kLow8High8, DacKind::kLines200},
    {0x0E, 0x01, 0x0F, 0x06, 0x00, 0x05, 0x0F, 0xC0, 0x28, 0x00, 0xE3, 0x01,
     PaletteKind::kLow8High8, DacKind::kLines200},
    {0x0F, 0x01, 0x0F, 0x06, 0x00, 0x05, 0x0F, 0x40, 0x28, 0x0F, 0xE3, 0x01, PaletteKind::kEga,
     DacKind::kEga64},
    {0x10, 0x01, 0x0F, 0x06, 0x00, 0x05, 0x0F, 0x40, 0x28, 0x0F, 0xE3, 0x01, PaletteKind::kEga,
     DacKind::kEga64},
    {0x11, 0x01, 0x0F, 0x06, 0x00, 0x05, 0x0F, 0x40, 0x28, 0x00, 0xE3, 0x01, PaletteKind::kEga,
     DacKind::kEga64},
    {0x12, 0x01, 0x0F, 0x06, 0x00, 0x05, 0x0F, 0x40, 0x28, 0x00, 0xE3, 0x01, PaletteKind::kEga,
     DacKind::kEga64},
    {0x13, 0x01, 0x0F, 0x0E, 0x40, 0x05, 0x0F, 0x41, 0x28, 0x40, 0xA3, 0x41, PaletteKind::kIdentity,
     DacKind::kDefault256},
};

// The 16 text colours (6-bit R, G, B).
constexpr DacEntry kTextColors[16] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

constexpr uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// The five levels of each ring of hues, lowest to highest: three saturations at full,
// medium and low intensity.
constexpr uint8_t kRingLevels[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};

// Step s (0-23) around a ring from blue through magenta, red, yellow, green and cyan:
// one component at a time climbs or falls through the five levels.
DacEntry RingColor(const uint8_t (&level)[5], int s) {
  int up = s % 4, seg = s / 4;  // within a segment of four steps
  uint8_t lo = level[0], hi = level[4];
  uint8_t rise = level[up], fall = level[4 - up];
  switch (seg) {
    case 0:
      return {rise, lo, hi};  // red rises
    case 1:
      return {hi, lo, fall};  // blue falls
    case 2:
      return {hi, rise, lo};  // green rises
    case 3:
      return {fall, hi, lo};  // red falls
    case 4:
      return {lo, hi, rise};  // blue rises
    default:
      return {lo, fall, hi};  // green falls
  }
}

}  // namespace

DacEntry DefaultDac256(int index) {
  index &= 0xFF;
  if (index < 16) return kTextColors[index];
  if (index < 32) {
    uint8_t g = kGreys[index - 16];
    return {g, g, g};
  }
  if (index < 248) {
    int ring = (index - 32) / 24;
    return RingColor(kRingLevels[ring], (index - 32) % 24);
  }
  return {0, 0, 0};
}

void ProgramVgaMode(Vga& vga, uint8_t mode) {
  const ModeRegisters* found = nullptr;
  for (const ModeRegisters& m : kModeRegisters) {
    if (m.mode == mode) found = &m;
  }
  if (!found) return;
  const ModeRegisters& m = *found;
  vga.set_seq(0x01, m.seq01);
  vga.set_seq(0x02, m.seq02);
  vga.set_seq(0x04, m.seq04);
  for (int i = 0; i <= 4; ++i) vga.set_gc(i, 0);
  vga.set_gc(0x05, m.gc05);
  vga.set_gc(0x06, m.gc06);
  vga.set_gc(0x07, m.gc07);
  vga.set_gc(0x08, 0xFF);
  if (m.crtc09 >= 0) vga.set_crtc(0x09, static_cast<uint8_t>(m.crtc09));
  vga.set_crtc(0x13, m.crtc13);
  vga.set_crtc(0x14, m.crtc14);
  vga.set_crtc(0x17, m.crtc17);
  vga.set_attr(0x10, m.attr10);
  vga.set_attr(0x14, 0);

  // LoadDefaultPalette has put the EGA palette and the 64 EGA colours in place.
  for (int i = 0; i < 16; ++i) {
    if (m.palette == PaletteKind::kLow8High8)
      vga.set_attr(i, static_cast<uint8_t>(i < 8 ? i : i + 8));
    if (m.palette == PaletteKind::kIdentity) vga.set_attr(i, static_cast<uint8_t>(i));
  }
  if (m.dac == DacKind::kLines200) {
    for (int i = 0; i < 64; ++i) vga.dac(i) = kTextColors[(i & 7) | ((i & 0x10) ? 8 : 0)];
  }
  if (m.dac == DacKind::kDefault256) {
    for (int i = 0; i < 256; ++i) vga.dac(i) = DefaultDac256(i);
  }
  vga.set_pixel_mask(0xFF);
  vga.TurnScreenOn();
}

}  // namespace platform
