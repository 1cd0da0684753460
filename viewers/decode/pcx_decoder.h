#pragma once
// PCX reader. The 128-byte header gives the size (Xmax + 1 - Xmin by Ymax + 1 - Ymin, in
// 16 bits) and the scan-line length (planes x bytes per plane); the palette is always the
// file's last 768 bytes, shifted right by 2, whatever precedes it; the run-length data
// start at offset 128 and run to the end of the file.
//
// A run continues from one scan line into the next, a run byte of C0h puts nothing, and
// the first `width` bytes of each decoded scan line are the row (so only 8-bit one-plane
// files come out as the picture they are). Decoded scan lines are held in a 1024-byte line
// buffer: a scan line longer than that decodes nothing, and a file that ends before the
// last row keeps the rows (and the part of a row) decoded so far; both leave
// ImageRecord::complete false. Errors: a file shorter than the header or than the palette
// (kReadPastEnd).

#include <cstdint>
#include <span>

#include "viewers/decode/image_record.h"

namespace viewers {

inline constexpr size_t kPcxHeaderBytes = 128;
inline constexpr size_t kPcxLineBufferBytes = 1024;

ImageRecord DecodePcx(std::span<const uint8_t> file, RowSink& sink);
ImageRecord DecodePcx(std::span<const uint8_t> file, const DecodeLimits& limits = {});

}  // namespace viewers
