/*
 * Reads the little-endian fields of the FLI headers and passes a frame's chunks to the
 * DecodeFliFrameTo template through the virtual screen. FliPicture is one such screen, and its
 * writes rely on the bounds tests the decoder makes before each call.
 */
#include "viewers/decode/fli_decoder.h"

#include <cstring>

#include "viewers/decode/fli_frame_decoder.h"

namespace viewers {

std::optional<FliHeader> ParseFliHeader(std::span<const uint8_t> header) {
  // The size test must stay first: it keeps bytes 4 and 5 from being read in a shorter span.
  if (header.size() < kFliHeaderSize || header[4] != 0x11 || header[5] != 0xAF) return {};
  FliHeader parsed;
  parsed.frames = fli_detail::Word(&header[6]);
  parsed.speed = fli_detail::Word(&header[16]);
  return parsed;
}

FliFrameHeader ParseFliFrameHeader(std::span<const uint8_t, kFliFrameHeaderSize> header) {
  FliFrameHeader parsed;
  parsed.frame_size =
      uint32_t{fli_detail::Word(&header[0])} | uint32_t{fli_detail::Word(&header[2])} << 16;
  parsed.chunks = fli_detail::Word(&header[6]);
  return parsed;
}

bool DecodeFliFrame(std::span<const uint8_t> data, uint16_t chunks, FliScreen& screen) {
  return DecodeFliFrameTo(data, chunks, screen);
}

void FliPicture::Fill(uint32_t offset, uint8_t value, uint32_t count) {
  std::memset(pixels + offset, value, count);
}

void FliPicture::Copy(uint32_t offset, std::span<const uint8_t> data) {
  std::memcpy(pixels + offset, data.data(), data.size());
}

void FliPicture::SetColours(uint8_t first, std::span<const uint8_t> rgb) {
  for (size_t i = 0; i < rgb.size(); i += 3) {
    std::memcpy(colours + size_t{first} * 3, rgb.data() + i, 3);
    // The cast wraps the register number, so three triplets from first = 254 land in 254, 255 and
    // 0.
    first = static_cast<uint8_t>(first + 1);
  }
}

}  // namespace viewers
