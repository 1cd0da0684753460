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

constexpr uint32_t kBatchBytes = 2048;
constexpr uint32_t kBatchSpans = 128;
constexpr uint32_t kMaxRun = 128;

// The lines of a byte-run chunk (every line from line 0, a signed size first: >= 0 a
// repeated byte, < 0 literal bytes) or a line-delta chunk (a skip byte first, then the size
// of the opposite sign). The pixels go to the screen in batches of spans: a packet that goes
// on where the last one ended joins its span, any other starts a new one, and a full batch
// or the end of the chunk hands the batch over. Repeats are stored 8 bytes at a time into
// the batch's slack. The loop keeps its state in locals, so that the byte stores (which may
// alias anything) do not make the compiler reload it.
template <bool kLineDelta>
bool DecodeLines(FrameReader& in, uint32_t first_line, uint32_t lines, FliScreen& screen) {
  const uint8_t* const data = in.data;
  const uint32_t size = in.size;
  uint32_t at = in.at;
  uint8_t pixels[kBatchBytes + kMaxRun];
  FliSpan spans[kBatchSpans];
  uint32_t span_count = 0, pixel_count = 0;
  uint32_t span_end = 0;  // where the last span ends on the picture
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
      if constexpr (kLineDelta) {
        if (at >= size) {
          read = false;
          break;
        }
        position += data[at++];
      }
      if (at >= size) {
        read = false;
        break;
      }
      const int8_t signed_size = static_cast<int8_t>(data[at++]);
      const bool literal = kLineDelta ? signed_size >= 0 : signed_size < 0;
      const uint32_t count = signed_size >= 0 ? uint32_t(signed_size) : uint32_t(-signed_size);
      const uint32_t needs = literal ? count : 1;
      if (size - at < needs ||
          (count > 0 && (position > kFliPictureSize || count > kFliPictureSize - position))) {
        read = false;
        break;
      }
      if (count == 0) {
        at += needs;
        continue;
      }
      const bool joins = span_count > 0 && position == span_end;
      if (pixel_count + count > kBatchBytes || (!joins && span_count == kBatchSpans)) {
        screen.CopySpans(std::span<const FliSpan>(spans, span_count), pixels);
        span_count = pixel_count = 0;
      }
      if (span_count > 0 && position == span_end) {
        spans[span_count - 1].count += count;
      } else {
        spans[span_count++] = {position, count};
      }
      uint8_t* room = pixels + pixel_count;
      if (literal) {
        std::memcpy(room, data + at, count);
      } else {
        const uint64_t eight = data[at] * 0x0101010101010101u;
        for (uint32_t i = 0; i < count; i += 8) std::memcpy(room + i, &eight, 8);
      }
      at += needs;
      pixel_count += count;
      position += count;
      span_end = position;
    }
  }
  if (span_count > 0) screen.CopySpans(std::span<const FliSpan>(spans, span_count), pixels);
  in.at = at;
  return read;
}

bool DecodeLineDelta(FrameReader& in, FliScreen& screen) {
  if (!in.Has(4)) return false;
  const uint32_t skip_lines = in.TakeWord();
  const uint32_t lines = in.TakeWord();
  return DecodeLines<true>(in, skip_lines, lines, screen);
}

bool DecodeByteRun(FrameReader& in, FliScreen& screen) {
  return DecodeLines<false>(in, 0, kLines, screen);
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

void FliScreen::CopySpans(std::span<const FliSpan> spans, const uint8_t* pixels) {
  for (const FliSpan& span : spans) {
    Copy(span.offset, std::span<const uint8_t>(pixels, span.count));
    pixels += span.count;
  }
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
