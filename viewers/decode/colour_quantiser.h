#pragma once
// True colour down to a 256-entry palette, for pictures whose colours no one file palette
// holds (true-colour PCX, GIF frames tiled from images with tables of their own).
//
// Colours are counted on the DAC's scale (0..63 a component), the only precision the
// screen shows. When a picture has 256 colours or fewer there, the palette is exactly
// those colours. Otherwise a median cut: the box of colours with the largest spread
// (count-weighted squared error) is split at the weighted median of its widest component
// until there are 256 boxes, each box's colour the count-weighted mean of its colours; then
// two rounds of moving every colour to its nearest entry and every entry to the mean of its
// colours, and every colour maps to its nearest entry. No dithering.

#include <cstdint>
#include <vector>

#include "viewers/decode/image_record.h"

namespace viewers {

// A colour on the DAC's scale packed into 18 bits: red << 12 | green << 6 | blue.
using PackedColour = uint32_t;
inline constexpr uint32_t kPackedColours = 1u << 18;

inline PackedColour PackColour(Rgb colour) {
  return PackedColour(colour.red & 0x3F) << 12 | PackedColour(colour.green & 0x3F) << 6 |
         PackedColour(colour.blue & 0x3F);
}

inline Rgb UnpackColour(PackedColour colour) {
  return {uint8_t(colour >> 12 & 0x3F), uint8_t(colour >> 6 & 0x3F), uint8_t(colour & 0x3F)};
}

// How often each colour occurs in a picture.
class ColourHistogram {
 public:
  ColourHistogram() : counts_(kPackedColours, 0) {}
  void Add(PackedColour colour) { ++counts_[colour]; }
  uint32_t Count(PackedColour colour) const { return counts_[colour]; }

 private:
  std::vector<uint32_t> counts_;  // a picture has at most 65535 x 65535 pixels: fits
};

struct ColourMap {
  Palette palette{};           // entries past the colours used are 0
  uint16_t colours = 0;        // palette entries used
  std::vector<uint8_t> index;  // palette index of every packed colour the histogram had
};

ColourMap QuantiseColours(const ColourHistogram& histogram);

}  // namespace viewers
