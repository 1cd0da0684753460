#pragma once
// GIF reader (GIF87a and GIF89a). The picture is the logical screen: every image of the
// file is drawn into it at its own position, clipped to the screen, a later image over an
// earlier one; pixels no image covers stay colour 0. The palette is the first image's
// local colour table when it has one, else the global table; the colours are the file's
// 8-bit values shifted right by 2.
//
// Faults in the data end decoding without an error and keep what was decoded, with
// ImageRecord::complete false: a file that ends before the trailer, a data code above the
// next free code, a code right after a clear code that is not a root. Errors: a signature
// other than "GIF87a"/"GIF89a" or no colour table at all (kBadHeader), a minimum code size
// outside 2..9 (kBadCodeSize), a file cut inside the 13-byte header or the global table
// (kReadPastEnd).

#include <cstdint>
#include <span>

#include "viewers/decode/image_record.h"

namespace viewers {

// True when the first six bytes are "GIF87a" or "GIF89a".
bool IsGifSignature(std::span<const uint8_t> head);

ImageRecord DecodeGif(std::span<const uint8_t> file, RowSink& sink);
ImageRecord DecodeGif(std::span<const uint8_t> file, const DecodeLimits& limits = {});

}  // namespace viewers
