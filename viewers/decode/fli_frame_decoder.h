#pragma once
// The body of DecodeFliFrame as a template over the screen, for a caller whose screen is a
// final class: its Fill, Copy and SetColours are then called directly, one call a packet,
// and can be inlined. Screen needs the three operations of FliScreen, with the same
// promises. Everyone else calls DecodeFliFrame (fli_decoder.h).

#include <cstdint>
#include <span>

#include "viewers/decode/fli_decoder.h"

namespace viewers {

namespace fli_detail {

constexpr uint32_t kChunkHeaderSize = 6;
constexpr uint32_t kLines = 200;

inline uint16_t Word(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

template <class Screen>
bool DecodeColour(const uint8_t* data, uint32_t size, uint32_t& at, Screen& screen) {
  if (size - at < 2) return false;
  const uint32_t packets = Word(data + at);
  at += 2;
  uint8_t index = 0;
  for (uint32_t p = 0; p < packets; ++p) {
    if (size - at < 2) return false;
    index = static_cast<uint8_t>(index + data[at]);
    const uint32_t count = data[at + 1] == 0 ? 256 : data[at + 1];
    at += 2;
    if (size - at < count * 3) return false;
    screen.SetColours(index, std::span<const uint8_t>(data + at, count * 3));
    at += count * 3;
    index = static_cast<uint8_t>(index + count);
  }
  return true;
}

// The lines of a byte-run chunk (every line from line 0; a signed size first: >= 0 a
// repeated byte, < 0 literal bytes) or a line-delta chunk (a skip byte first, then the size
// of the opposite sign), one screen call a packet. The state stays in locals, so that the
// screen's byte stores (which may alias anything) do not make the compiler reload it.
template <bool kLineDelta, class Screen>
bool DecodeLines(const uint8_t* data, uint32_t size, uint32_t& at_ref, uint32_t first_line,
                 uint32_t lines, Screen& screen) {
  uint32_t at = at_ref;
  bool read = true;
  uint32_t line_start = first_line * kFliWidth;
  for (uint32_t line = 0; line < lines && read; ++line, line_start += kFliWidth) {
    if (at >= size) {
      read = false;
      break;
    }
    uint32_t packets = data[at++];
    uint32_t position = line_start;
    for (; packets > 0; --packets) {
      if (size - at < (kLineDelta ? 2u : 1u)) {
        read = false;
        break;
      }
      if constexpr (kLineDelta) position += data[at++];
      const int8_t signed_size = static_cast<int8_t>(data[at++]);
      const bool literal = kLineDelta ? signed_size >= 0 : signed_size < 0;
      const uint32_t count = signed_size >= 0 ? uint32_t(signed_size) : uint32_t(-signed_size);
      const uint32_t needs = literal ? count : 1;
      if (size - at < needs ||
          (count > 0 && (position > kFliPictureSize || count > kFliPictureSize - position))) {
        read = false;
        break;
      }
      if (count > 0) {
        if (literal) {
          screen.Copy(position, std::span<const uint8_t>(data + at, count));
        } else {
          screen.Fill(position, data[at], count);
        }
      }
      at += needs;
      position += count;
    }
  }
  at_ref = at;
  return read;
}

}  // namespace fli_detail

template <class Screen>
bool DecodeFliFrameTo(std::span<const uint8_t> frame, uint16_t chunks, Screen& screen) {
  using namespace fli_detail;
  const uint8_t* const data = frame.data();
  const uint32_t size =
      frame.size() < UINT32_MAX ? static_cast<uint32_t>(frame.size()) : UINT32_MAX;
  uint32_t at = 0;
  for (uint16_t c = 0; c < chunks; ++c) {
    if (size - at < kChunkHeaderSize) return false;
    const uint16_t type = Word(data + at + 4);  // the chunk's size (4 bytes) is not used
    at += kChunkHeaderSize;
    bool read = true;
    switch (static_cast<FliChunk>(type)) {
      case FliChunk::kColour:
        read = DecodeColour(data, size, at, screen);
        break;
      case FliChunk::kLineDelta: {
        if (size - at < 4) return false;
        const uint32_t skip_lines = Word(data + at), lines = Word(data + at + 2);
        at += 4;
        read = DecodeLines<true>(data, size, at, skip_lines, lines, screen);
        break;
      }
      case FliChunk::kBlack:
        screen.Fill(0, 0, kFliPictureSize);
        break;
      case FliChunk::kByteRun:
        read = DecodeLines<false>(data, size, at, 0, kLines, screen);
        break;
      case FliChunk::kCopy:
        if (size - at < kFliPictureSize) return false;
        screen.Copy(0, std::span<const uint8_t>(data + at, kFliPictureSize));
        at += kFliPictureSize;
        break;
    }
    if (!read) return false;
  }
  return true;
}

}  // namespace viewers
