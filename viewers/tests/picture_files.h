#pragma once
// Small writers of the picture files the viewers read, for fixtures made at test time, and
// the patterns they are filled with. Each pattern differs from itself moved by any step the
// viewers scroll by, so a window in the wrong place shows.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/video/snapshot.h"
#include "viewers/decode/image_record.h"

namespace viewers::test {

// Palette index of pixel (x, y) of the test pictures.
uint8_t PatternPixel(uint32_t x, uint32_t y);
std::vector<uint8_t> PatternPixels(uint32_t width, uint32_t height);
// Colour i of the test palettes (components 0..63).
Rgb PalColour(int i, int seed);
Palette PatternPalette(int seed);

// PIC: "PIC" and the four planes of a 320 x 200 PatternPixels picture.
std::string MakePic();
// PAL: colours 0 to count - 1 of PalColour(., seed).
std::string MakePal(int count, int seed);
// GIF87a with a 256-colour global table (the palette's values times 4) and one image; the
// LZW stream holds every pixel as its own code, with clear codes keeping codes 9 bits wide.
std::string MakeGif(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels,
                    const Palette& palette);
// PCX: 8 bits, one plane, run-length coded, with the 0Ch byte and the palette at the end.
std::string MakePcx(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels,
                    const Palette& palette);
// RIX: "RIX3", size, type bytes, the palette as it is, two bytes, the pixels from 780 on.
std::string MakeRix(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels,
                    const Palette& palette);
// A screen image: eight lead bytes, the mode, then mode 13h's 320 x 200 pixels and 256
// colours or the four planes of a 16-colour mode and its 16 palette registers and colours.
std::string MakeScreenImage256(const std::vector<uint8_t>& pixels, const Palette& palette);
std::string MakeScreenImage16(uint8_t mode, const std::vector<uint8_t> (&planes)[4],
                              const uint8_t (&registers)[16], const Rgb (&colours)[16]);

// A one-bit page of `rows` rows of 105 bytes; byte i of row r is BitPageByte(r, i).
uint8_t BitPageByte(uint32_t row, uint32_t byte);
std::string MakeBitPage(uint32_t rows);

// Pixels of a snapshot that differ from want(x, y) over its whole picture; -1 for a
// snapshot without pixels.
template <typename Want>
int Mismatches(const platform::IndexedPicture& shot, Want want) {
  if (shot.colors.empty()) return -1;
  int bad = 0;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x)
      bad += shot.colors[size_t(y) * shot.width + x] != want(x, y);
  }
  return bad;
}

}  // namespace viewers::test
