// PCX reader: header, trailing palette, and the run-length decoder.
#include "viewers/decode/pcx_decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "viewers/decode/byte_reader.h"

namespace viewers {
namespace {

// Header fields read (little-endian); no other header byte, nor the signature, is used.
//   4 Xmin, 6 Ymin, 8 Xmax, 10 Ymax (16 bits each)
//   65 colour planes (8 bits), 66 bytes per line of one plane (16 bits)
constexpr size_t kXminOffset = 4;
constexpr size_t kPlanesOffset = 65;
constexpr size_t kPaletteBytes = 768;

// A data byte with both top bits set is a run: count in the low six bits, value next.
constexpr uint8_t kRunFlags = 0xC0;
constexpr uint8_t kRunCountMask = 0x3F;
// The fast loop looks at this many data bytes at once for literals, and stores this
// many bytes of a run's value whatever the run's length.
constexpr uint32_t kLiteralWindow = 8;
constexpr uint32_t kSplatBytes = 16;
constexpr uint64_t kTopBitOfEachByte = 0x8080808080808080;

uint64_t LoadLe64(const uint8_t* p) {
  uint64_t value;
  std::memcpy(&value, p, sizeof value);
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
  return value;
}

bool ReadPcxHeader(std::span<const uint8_t> file, ImageRecord& record) {
  ByteReader in(file);
  in.Seek(kXminOffset);
  uint16_t xmin = in.U16();
  uint16_t ymin = in.U16();
  uint16_t xmax = in.U16();
  uint16_t ymax = in.U16();
  in.Seek(kPlanesOffset);
  uint8_t planes = in.U8();
  uint16_t bytes_per_plane = in.U16();
  in.Seek(kPcxHeaderBytes);
  if (in.failed() || file.size() < kPaletteBytes) {
    record.error = ImageError::kReadPastEnd;
    return false;
  }
  record.width = uint16_t(xmax + 1 - xmin);
  record.height = uint16_t(ymax + 1 - ymin);
  record.scan_line_bytes = uint16_t(planes * bytes_per_plane);

  ColoursFrom8Bit(file.last(kPaletteBytes), record.palette);
  return true;
}

}  // namespace

ImageRecord DecodePcx(std::span<const uint8_t> file, RowSink& sink) {
  ImageRecord record;
  if (!ReadPcxHeader(file, record)) return record;
  if (!sink.Start(record.width, record.height)) {
    record.error = ImageError::kNoMemory;
    return record;
  }
  const uint32_t width = record.width;
  const uint32_t height = record.height;
  const uint32_t line_bytes = record.scan_line_bytes;
  if (height == 0) return record;
  if (line_bytes == 0 || line_bytes > kPcxLineBufferBytes) {
    record.complete = false;
    return record;
  }

  // A row is the first `width` bytes of the line; when the width is larger than the line,
  // the bytes past the line are 0. The line has kSplatBytes of slack for the fast loop.
  std::vector<uint8_t> line(std::max(line_bytes + kSplatBytes, width), 0);
  uint8_t* out = line.data();
  const std::span<const uint8_t> row_pixels(out, width);
  const uint8_t* p = file.data() + kPcxHeaderBytes;
  const uint8_t* const end = file.data() + file.size();
  uint32_t pos = 0;
  uint32_t row = 0;

  auto finish_line = [&]() {
    if (width > line_bytes) std::memset(out + line_bytes, 0, width - line_bytes);
    if (width != 0) sink.PutRow(uint16_t(row), 0, row_pixels);
    ++row;
    pos = 0;
  };

  while (row < height && p != end) {
    // Fast loop, while eight literals and a run after them fit in the rest of the line and
    // the file has the bytes to look at. Eight bytes are taken at once: the literals before
    // the first run byte among them are stored in one go, then that run is put with a
    // fixed-size store of its value (the line's slack takes what lands past the run) and
    // memset only for long runs.
    while (pos + kLiteralWindow + kRunCountMask < line_bytes && end - p > kLiteralWindow) {
      uint64_t window = LoadLe64(p);
      // Bit 7 of a byte of `runs` is set when bits 7 and 6 of that byte are.
      uint64_t runs = window & (window << 1) & kTopBitOfEachByte;
      uint32_t literals = runs == 0 ? kLiteralWindow : uint32_t(std::countr_zero(runs)) / 8;
      std::memcpy(out + pos, p, kLiteralWindow);
      p += literals;
      pos += literals;
      if (literals == kLiteralWindow) continue;
      uint32_t count = p[0] & kRunCountMask;
      uint8_t value = p[1];
      p += 2;
      std::memset(out + pos, value, kSplatBytes);
      if (count > kSplatBytes) std::memset(out + pos + kSplatBytes, value, count - kSplatBytes);
      pos += count;
    }
    if (p == end) break;

    // One byte or run at a time near the end of a line or of the file.
    uint8_t b = *p++;
    if ((b & kRunFlags) != kRunFlags) {
      out[pos] = b;
      if (++pos == line_bytes) finish_line();
      continue;
    }
    if (p == end) break;
    uint32_t count = b & kRunCountMask;
    uint8_t value = *p++;
    // A run is not cut at the end of a line: it goes on in the next one.
    while (count > 0 && row < height) {
      uint32_t n = std::min(count, line_bytes - pos);
      std::memset(out + pos, value, n);
      pos += n;
      count -= n;
      if (pos == line_bytes) finish_line();
    }
  }
  if (row < height) {
    record.complete = false;
    uint32_t partial = std::min(pos, width);
    if (partial != 0) sink.PutRow(uint16_t(row), 0, row_pixels.first(partial));
  }
  return record;
}

ImageRecord DecodePcx(std::span<const uint8_t> file, const DecodeLimits& limits) {
  return DecodeToRecord(
      [](std::span<const uint8_t> f, RowSink& sink) { return DecodePcx(f, sink); }, file, limits);
}

}  // namespace viewers
