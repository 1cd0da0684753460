#include "viewers/decode/fli_decoder.h"

#include <algorithm>
#include <cstring>

namespace viewers {

namespace {

constexpr uint32_t kChunkHeaderSize = 6;
constexpr uint32_t kLines = 200;

uint16_t Word(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t Long(const uint8_t* p) {
  return uint32_t{Word(p)} | uint32_t{Word(p + 2)} << 16;
}

// One frame's data being read: `at` is the next byte; every take checks what is left first.
struct FrameReader {
  const uint8_t* data;
  uint32_t size;
  uint32_t at = 0;

  bool Has(uint32_t count) const { return size - at >= count; }
  uint8_t Byte() { return data[at++]; }
  uint16_t TakeWord() {
    uint16_t w = Word(data + at);
    at += 2;
    return w;
  }
  std::span<const uint8_t> Take(uint32_t count) {
    std::span<const uint8_t> bytes(data + at, count);
    at += count;
    return bytes;
  }
};

// A run of count pixels at position stays inside the picture (a run of none always does).
bool FitsPicture(uint32_t position, uint32_t count) {
  return count == 0 || (position <= kFliPictureSize && count <= kFliPictureSize - position);
}

bool DecodeColour(FrameReader& in, FliScreen& screen) {
  if (!in.Has(2)) return false;
  uint16_t packets = in.TakeWord();
  uint8_t index = 0;
  for (uint16_t p = 0; p < packets; ++p) {
    if (!in.Has(2)) return false;
    index = static_cast<uint8_t>(index + in.Byte());
    uint32_t count = in.Byte();
    if (count == 0) count = 256;
    if (!in.Has(count * 3)) return false;
    screen.SetColours(index, in.Take(count * 3));
    index = static_cast<uint8_t>(index + count);
  }
  return true;
}

// A packet of a line-delta or byte-run line: `copy_when_positive` tells which sign means
// literal bytes (line delta) and which a repeated byte (byte run).
bool DecodePacket(FrameReader& in, FliScreen& screen, uint32_t& position, bool copy_when_positive) {
  if (!in.Has(1)) return false;
  const int8_t size = static_cast<int8_t>(in.Byte());
  const bool copy = (size >= 0) == copy_when_positive;
  const uint32_t count = size >= 0 ? uint32_t(size) : uint32_t(-size);
  if (copy) {
    if (!in.Has(count) || !FitsPicture(position, count)) return false;
    if (count > 0) screen.Copy(position, in.Take(count));
  } else {
    if (!in.Has(1) || !FitsPicture(position, count)) return false;
    const uint8_t value = in.Byte();
    if (count > 0) screen.Fill(position, value, count);
  }
  position += count;
  return true;
}

bool DecodeLineDelta(FrameReader& in, FliScreen& screen) {
  if (!in.Has(4)) return false;
  const uint32_t skip_lines = in.TakeWord();
  const uint32_t lines = in.TakeWord();
  uint32_t line_start = skip_lines * kFliWidth;
  for (uint32_t line = 0; line < lines; ++line, line_start += kFliWidth) {
    if (!in.Has(1)) return false;
    const uint32_t packets = in.Byte();
    uint32_t position = line_start;
    for (uint32_t p = 0; p < packets; ++p) {
      if (!in.Has(1)) return false;
      position += in.Byte();
      if (!DecodePacket(in, screen, position, true)) return false;
    }
  }
  return true;
}

bool DecodeByteRun(FrameReader& in, FliScreen& screen) {
  for (uint32_t line = 0; line < kLines; ++line) {
    if (!in.Has(1)) return false;
    const uint32_t packets = in.Byte();
    uint32_t position = line * kFliWidth;
    for (uint32_t p = 0; p < packets; ++p) {
      if (!DecodePacket(in, screen, position, false)) return false;
    }
  }
  return true;
}

bool DecodeCopy(FrameReader& in, FliScreen& screen) {
  if (!in.Has(kFliPictureSize)) return false;
  screen.Copy(0, in.Take(kFliPictureSize));
  return true;
}

}  // namespace

std::optional<FliHeader> ParseFliHeader(std::span<const uint8_t> header) {
  if (header.size() < kFliHeaderSize || header[4] != 0x11 || header[5] != 0xAF) return {};
  FliHeader parsed;
  parsed.frames = Word(&header[6]);
  parsed.speed = Word(&header[16]);
  return parsed;
}

FliFrameHeader ParseFliFrameHeader(std::span<const uint8_t, kFliFrameHeaderSize> header) {
  FliFrameHeader parsed;
  parsed.frame_size = Long(&header[0]);
  parsed.chunks = Word(&header[6]);
  return parsed;
}

bool DecodeFliFrame(std::span<const uint8_t> data, uint16_t chunks, FliScreen& screen) {
  FrameReader in{data.data(), static_cast<uint32_t>(std::min<size_t>(data.size(), UINT32_MAX))};
  for (uint16_t c = 0; c < chunks; ++c) {
    if (!in.Has(kChunkHeaderSize)) return false;
    in.at += 4;  // the chunk's size is not used
    bool read = true;
    switch (static_cast<FliChunk>(in.TakeWord())) {
      case FliChunk::kColour:
        read = DecodeColour(in, screen);
        break;
      case FliChunk::kLineDelta:
        read = DecodeLineDelta(in, screen);
        break;
      case FliChunk::kBlack:
        screen.Fill(0, 0, kFliPictureSize);
        break;
      case FliChunk::kByteRun:
        read = DecodeByteRun(in, screen);
        break;
      case FliChunk::kCopy:
        read = DecodeCopy(in, screen);
        break;
    }
    if (!read) return false;
  }
  return true;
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
    first = static_cast<uint8_t>(first + 1);
  }
}

}  // namespace viewers
