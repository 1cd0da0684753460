// Colours onto the DAC's scale, and the in-memory pixel store behind the record forms of the
// decoders.
#include "viewers/decode/image_record.h"

#include <algorithm>

namespace viewers {

namespace {

template <typename Scale>
void Colours(std::span<const uint8_t> rgb, std::span<Rgb> colours, Scale scale) {
  const size_t count = std::min(rgb.size() / 3, colours.size());
  for (size_t i = 0; i < count; ++i) {
    colours[i] = {scale(rgb[3 * i]), scale(rgb[3 * i + 1]), scale(rgb[3 * i + 2])};
  }
}

}  // namespace

void ColoursFrom8Bit(std::span<const uint8_t> rgb, std::span<Rgb> colours) {
  Colours(rgb, colours, [](uint8_t v) { return uint8_t(v >> 2); });
}

void ColoursFrom6Bit(std::span<const uint8_t> rgb, std::span<Rgb> colours) {
  Colours(rgb, colours, [](uint8_t v) { return uint8_t(v & 0x3F); });
}

bool PixelStore::Start(uint16_t width, uint16_t height) {
  uint64_t count = uint64_t{width} * height;
  if (count > max_pixels_) return false;
  width_ = width;
  height_ = height;
  pixels_.assign(count, 0);
  return true;
}

void PixelStore::PutRow(uint16_t y, uint16_t x, std::span<const uint8_t> pixels) {
  // Decoders keep to the picture already; clipping again here keeps a faulty caller from
  // writing outside the store.
  if (y >= height_ || x >= width_) return;
  size_t count = std::min<size_t>(pixels.size(), size_t{width_} - x);
  std::copy_n(pixels.data(), count, pixels_.data() + size_t{y} * width_ + x);
}

}  // namespace viewers
