#pragma once
// PCX reader. The 128-byte header gives the size (Xmax + 1 - Xmin by Ymax + 1 - Ymin, in
// 16 bits), the bits per pixel, the plane count and the bytes per line of one plane; the
// run-length data start at offset 128 and run to the end of the file. Each scan line is
// the planes one after the other, `bytes per line` each; a run goes on across plane and
// line ends, and a run byte of C0h puts nothing. Lines may be of any length.
//
// The kinds, by bits per pixel x planes:
//   1 x 1   two colours: the header palette's first two entries, or black and white
//           when the file leaves them equal (both 0, as many writers do)
//   2 x 1   four colours, 4 x 1 and 1 x 4 sixteen colours, from the 48-byte header palette
//           (packed pixels leftmost in the high bits; planes give bit 0 to bit 3)
//   8 x 1   256 colours: the 768 bytes after the 0Ch byte that ends the file's last 769
//           bytes, else (no such byte) a grey ramp
//   8 x 3, 8 x 4
//           true colour, red, green, blue planes (a fourth, alpha, is not used), reduced to
//           256 colours by QuantiseColours; the data are decoded twice, to count the
//           colours and then to map them, so no true-colour copy of the picture is held
// Pixels past a plane's `bytes per line` are colour 0. A file that ends before the last
// row keeps the rows (and the part of a row) decoded so far and leaves
// ImageRecord::complete false. Errors: a file shorter than the header (kReadPastEnd), any
// other bits-per-pixel and plane combination (kBadLayout).

#include <cstdint>
#include <span>

#include "viewers/decode/image_record.h"

namespace viewers {

inline constexpr size_t kPcxHeaderBytes = 128;

ImageRecord DecodePcx(std::span<const uint8_t> file, RowSink& sink);
ImageRecord DecodePcx(std::span<const uint8_t> file, const DecodeLimits& limits = {});

}  // namespace viewers
