#pragma once
// RIX reader: "RIX" and a fourth byte, width and height (16 bits each), two bytes of
// palette and storage type, a 768-byte palette already on the 0..63 scale (only the low
// six bits of each byte are kept, as the DAC does), two more bytes, and from offset 780
// the pixels, one byte each, rows top to bottom. A file whose pixels stop short keeps what
// is there (ImageRecord::complete false). Errors: a file shorter than 780 bytes
// (kReadPastEnd).

#include <cstdint>
#include <span>

#include "viewers/decode/image_record.h"

namespace viewers {

inline constexpr size_t kRixPixelOffset = 780;

// True when the first three bytes are "RIX".
bool IsRixSignature(std::span<const uint8_t> head);

ImageRecord DecodeRix(std::span<const uint8_t> file, RowSink& sink);
ImageRecord DecodeRix(std::span<const uint8_t> file, const DecodeLimits& limits = {});

}  // namespace viewers
