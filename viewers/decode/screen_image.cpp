// Screen-image reader.
#include "viewers/decode/screen_image.h"

#include <algorithm>

#include "common/byte_reader.h"

namespace viewers {

using common::ByteReader;
namespace {

// Splits a screen dump into its planes and colours without converting pixels to indices. The mode
// byte selects a plane size from a table, and that size, with the linear or planar choice, fixes
// how the remaining blocks are read in file order. One reader carries its position and failure
// state through all of them.
struct ModePlanes {
  uint8_t mode;
  uint16_t plane_size;
};
constexpr std::array<ModePlanes, 5> kModes = {{
    {0x0D, 8000},   // 320 x 200, 16 colours
    {0x0E, 16000},  // 640 x 200, 16 colours
    {0x10, 28000},  // 640 x 350, 16 colours
    {0x12, 38400},  // 640 x 480, 16 colours
    {0x13, 64000},  // 320 x 200, 256 colours, one byte per pixel
}};
constexpr uint8_t kLinearMode = 0x13;

}  // namespace

uint16_t ScreenImagePlaneSize(uint8_t mode) {
  auto it = std::find_if(kModes.begin(), kModes.end(),
                         [mode](const ModePlanes& m) { return m.mode == mode; });
  // 0 can stand for an unknown mode because no table entry has that size.
  return it == kModes.end() ? 0 : it->plane_size;
}

ScreenImage DecodeScreenImage(std::span<const uint8_t> file) {
  ScreenImage image;
  ByteReader in(file);
  std::span<const uint8_t> lead = in.Bytes(image.lead.size());
  image.mode = in.U8();
  if (in.failed()) {
    image.error = ImageError::kReadPastEnd;
    return image;
  }
  std::copy(lead.begin(), lead.end(), image.lead.begin());
  image.plane_size = ScreenImagePlaneSize(image.mode);
  if (image.plane_size == 0) {
    image.error = ImageError::kBadScreenMode;
    return image;
  }

  // Mode 0x12, for example, takes four planes of 38400 bytes, 153600 in all, before its registers.
  size_t plane_count = image.mode == kLinearMode ? 1 : image.planes.size();
  for (size_t p = 0; p < plane_count; ++p) {
    std::span<const uint8_t> plane = in.Bytes(image.plane_size);
    image.planes[p].assign(plane.begin(), plane.end());
  }
  if (image.mode == kLinearMode) {
    ColoursFrom6Bit(in.Bytes(3 * image.palette.size()), image.palette);
  } else {
    std::span<const uint8_t> registers = in.Bytes(image.palette_registers.size());
    // The registers are copied only after a full read; a failure here is reported by the check
    // after the colours.
    if (!in.failed())
      std::copy(registers.begin(), registers.end(), image.palette_registers.begin());
    ColoursFrom6Bit(in.Bytes(3 * image.register_colours.size()), image.register_colours);
  }
  if (in.failed()) {
    // A fresh record keeps planes read before the failure from going out with the error.
    ScreenImage failed;
    failed.error = ImageError::kReadPastEnd;
    return failed;
  }
  return image;
}

}  // namespace viewers
