#pragma once
// One-bit page reader. The file has no header: rows of 105 bytes, 8 pixels a byte, the
// leftmost pixel in the most significant bit; a set bit is colour 15, a clear bit colour
// 0. The picture is 840 pixels wide and has one row per full 105 bytes (bytes after the
// last full row are not used; more than 65535 rows are cut to 65535, complete false).
// Its palette is the 16-colour default, so 15 is white and 0 black.
//
// The page viewer draws rows 0 to BitPageLastRow(file size) only, straight from the
// file's bytes (80 of them, 640 pixels, per screen row).

#include <cstdint>
#include <span>

#include "viewers/decode/image_record.h"

namespace viewers {

inline constexpr uint32_t kBitPageRowBytes = 105;
inline constexpr uint16_t kBitPageWidth = kBitPageRowBytes * 8;

// The last row the page viewer draws: file size div 105, minus 2. Negative for a file of
// fewer than two rows.
int32_t BitPageLastRow(uint64_t file_size);

ImageRecord DecodeBitPage(std::span<const uint8_t> file, RowSink& sink);
ImageRecord DecodeBitPage(std::span<const uint8_t> file, const DecodeLimits& limits = {});

}  // namespace viewers
