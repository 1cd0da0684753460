#pragma once
// PIC and PAL readers: a 320 x 200 x 256 picture kept as two files.
//
// PIC: exactly 64003 bytes, "PIC" and then four planes of 16000 bytes; plane p holds the
// pixels with x mod 4 = p, byte y x 80 + x div 4 (the layout of one page of the unchained
// 256-colour mode). Anything else is refused (kBadPicture).
// PAL: n colours of red, green, blue, each 0..63, 1 <= n <= 256, for colours 0 to n - 1.
// A size outside 3..768 or not divisible by 3, or a value above 63, is refused
// (kBadPalette).

#include <cstdint>
#include <span>

#include "viewers/decode/image_record.h"

namespace viewers {

inline constexpr size_t kPicFileBytes = 64003;
inline constexpr size_t kPicSignatureBytes = 3;
inline constexpr uint16_t kPicWidth = 320;
inline constexpr uint16_t kPicHeight = 200;

// True for a file that DecodePic accepts: its bytes from kPicSignatureBytes on are the four
// planes as they are.
bool IsPicFile(std::span<const uint8_t> file);

// The picture, linear; its palette is all 0 (the colours come from the PAL file).
ImageRecord DecodePic(std::span<const uint8_t> file, RowSink& sink);
ImageRecord DecodePic(std::span<const uint8_t> file, const DecodeLimits& limits = {});

struct PalRecord {
  ImageError error = ImageError::kNone;
  uint16_t count = 0;  // colours given: entries 0 to count - 1; the rest are 0
  Palette colours{};
};

PalRecord DecodePal(std::span<const uint8_t> file);

}  // namespace viewers
