#pragma once
// Graphics driver images: what a driver tells the graph library about itself, as bytes
// that a program links in and registers (rtl/graph.h RegisterDriverImage) or that lie in
// a file NAME.GDR of the graphics path. The library itself draws; an image names the
// driver and lists its modes.
//
//   offset  size  field
//   0       4     signature "GDRV"
//   4       1     format version, 1
//   5       1     mode count m, 1-16
//   6       8     driver name: letters and digits, blank-padded, upper case
//   14      1     0
//   15      1     check byte: the bytes of the whole image add up to 0 modulo 256
//   16      8m    modes, 8 bytes each:
//                   0  BIOS mode
//                   1  memory model (MemoryModel)
//                   2  width in pixels (16-bit, low byte first)
//                   4  height in pixels
//                   6  pixel width : height as x aspect to 10000
//
// Bytes after the mode records belong to the driver and are not read (the check byte
// covers them). Every mode must be one the library draws in, with that mode's geometry:
// 0Dh 320 x 200, 0Eh 640 x 200, 10h 640 x 350, 12h 640 x 480 planar; 13h 320 x 200 linear.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

enum class MemoryModel : uint8_t {
  kPlanar16 = 0,   // four planes, 8 pixels a byte, 16 colours
  kLinear256 = 1,  // one byte a pixel, 256 colours
};

struct DriverMode {
  uint8_t bios_mode = 0;
  MemoryModel model = MemoryModel::kPlanar16;
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t x_aspect = 10000;
};

struct DriverImage {
  std::string name;  // upper case, no blanks
  std::vector<DriverMode> modes;
};

constexpr size_t kDriverHeaderBytes = 16;
constexpr size_t kDriverModeBytes = 8;
constexpr int kMaxDriverModes = 16;

// Reads and checks an image; false (image untouched) when anything is wrong.
bool ParseDriverImage(std::span<const uint8_t> bytes, DriverImage& image);

// Builds an image's bytes (for the images below and for tests). The name is cut to 8.
std::vector<uint8_t> BuildDriverImage(std::string_view name, std::span<const DriverMode> modes);

// The images linked into programs: the library's own EGA/VGA driver and six SuperVGA
// drivers. On this machine's plain VGA each SuperVGA driver offers the VGA modes only.
std::span<const uint8_t> EgaVgaDriverImage();
std::span<const uint8_t> Svga256DriverImage();
std::span<const uint8_t> Svga16DriverImage();
std::span<const uint8_t> Svga32kDriverImage();
std::span<const uint8_t> Twk256DriverImage();
std::span<const uint8_t> Twk16DriverImage();
std::span<const uint8_t> SvgaS3DriverImage();

}  // namespace rtl
