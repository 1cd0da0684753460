#pragma once
// The ROM fonts of the video BIOS: code page 437, 8 pixels wide (bit 7 = leftmost pixel),
// one byte per scan line. Made at build time by platform/fonts/make_rom_fonts.

#include <cstdint>
#include <span>

namespace platform {

extern const uint8_t kRomFont8x8[256 * 8];
extern const uint8_t kRomFont8x14[256 * 14];
extern const uint8_t kRomFont8x16[256 * 16];

// The ROM table for a cell height of 8, 14 or 16 lines (others: the nearest smaller one).
inline std::span<const uint8_t> RomFont(int height) {
  if (height >= 16) return kRomFont8x16;
  if (height >= 14) return kRomFont8x14;
  return kRomFont8x8;
}

}  // namespace platform
