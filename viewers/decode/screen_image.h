#pragma once
// Screen-image reader: a dump of a whole EGA/VGA screen in one of five BIOS modes.
//
//   0    8 bytes not used
//   8    the BIOS video mode: 0Dh, 0Eh, 10h, 12h or 13h
//   9    mode 13h: 64000 pixel bytes (320 x 200), then 768 bytes of palette (R, G, B)
//        other modes: four bit planes of plane-size bytes (plane 0 first), then 16
//        palette-register values and 16 x (R, G, B)
//
// Colours are on the 0..63 scale already; only their low six bits are kept, as the DAC
// does. Errors: an unknown mode byte (kBadScreenMode), a file that ends before the blocks
// its mode needs (kReadPastEnd).

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "viewers/decode/image_record.h"

namespace viewers {

struct ScreenImage {
  ImageError error = ImageError::kNone;
  std::array<uint8_t, 8> lead{};  // the first eight bytes, as read
  uint8_t mode = 0;
  uint16_t plane_size = 0;
  // Mode 13h: planes[0] holds the 64000 pixels and the others are empty. Other modes: the
  // four bit planes, each plane_size bytes, for map masks 1, 2, 4 and 8.
  std::array<std::vector<uint8_t>, 4> planes;
  Palette palette{};                            // mode 13h
  std::array<uint8_t, 16> palette_registers{};  // other modes: register i gets value v(i)
  std::array<Rgb, 16> register_colours{};       // other modes: DAC register v(i)'s colour
};

// The bytes of one plane in `mode`, or 0 for a mode a screen image cannot have.
uint16_t ScreenImagePlaneSize(uint8_t mode);

ScreenImage DecodeScreenImage(std::span<const uint8_t> file);

}  // namespace viewers
