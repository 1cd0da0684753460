// PCX reader: header and palettes, the run-length decoder of scan lines, and one row maker
// a kind.
#include "viewers/decode/pcx_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "common/byte_reader.h"
#include "viewers/decode/colour_quantiser.h"

namespace viewers {

using common::ByteReader;
namespace {

// Header fields read (little-endian); no other header byte, nor the signature, is used.
//   3 bits per pixel of a plane (8 bits)
//   4 Xmin, 6 Ymin, 8 Xmax, 10 Ymax (16 bits each)
//   16 palette of 16 colours, red, green, blue, 8 bits each
//   65 colour planes (8 bits), 66 bytes per line of one plane (16 bits)
constexpr size_t kBitsOffset = 3;
constexpr size_t kXminOffset = 4;
constexpr size_t kHeaderPaletteOffset = 16;
constexpr size_t kHeaderPaletteColours = 16;
constexpr size_t kPlanesOffset = 65;
// The 256-colour palette: a 0Ch byte and 768 bytes of colour at the end of the file.
constexpr size_t kPaletteBytes = 768;
constexpr uint8_t kPaletteMarker = 0x0C;

// A data byte with both top bits set is a run: count in the low six bits, value next.
constexpr uint8_t kRunFlags = 0xC0;
constexpr uint8_t kRunCountMask = 0x3F;
// The fast loop looks at this many data bytes at once for literals, and stores this
// many bytes of a run's value whatever the run's length.
constexpr uint32_t kLiteralWindow = 8;
constexpr uint32_t kSplatBytes = 16;
constexpr uint64_t kTopBitOfEachByte = 0x8080808080808080;

enum class PcxKind : uint8_t {
  kPacked,     // one plane of 1, 2 or 4 bits a pixel, header palette
  kPlanar,     // four planes of one bit, header palette
  kIndexed,    // one plane of bytes, palette at the end of the file
  kTrueColour  // red, green, blue (and alpha) planes of bytes
};

struct KindRow {
  uint8_t bits;
  uint8_t planes;
  PcxKind kind;
};

constexpr KindRow kKinds[] = {
    {1, 1, PcxKind::kPacked},     {2, 1, PcxKind::kPacked},  {4, 1, PcxKind::kPacked},
    {1, 4, PcxKind::kPlanar},     {8, 1, PcxKind::kIndexed}, {8, 3, PcxKind::kTrueColour},
    {8, 4, PcxKind::kTrueColour},
};

struct PcxLayout {
  PcxKind kind = PcxKind::kIndexed;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bits = 0;
  uint32_t plane_bytes = 0;
  uint32_t line_bytes = 0;
};

uint64_t LoadLe64(const uint8_t* p) {
  uint64_t value;
  std::memcpy(&value, p, sizeof value);
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
  return value;
}

bool ReadPcxHeader(std::span<const uint8_t> file, ImageRecord& record, PcxLayout& layout) {
  ByteReader in(file);
  in.Seek(kBitsOffset);
  uint8_t bits = in.U8();
  uint16_t xmin = in.U16();
  uint16_t ymin = in.U16();
  uint16_t xmax = in.U16();
  uint16_t ymax = in.U16();
  in.Seek(kPlanesOffset);
  uint8_t planes = in.U8();
  uint16_t plane_bytes = in.U16();
  in.Seek(kPcxHeaderBytes);
  if (in.failed()) {
    record.error = ImageError::kReadPastEnd;
    return false;
  }
  const KindRow* kind = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const KindRow& k) {
    return k.bits == bits && k.planes == planes;
  });
  if (kind == std::end(kKinds)) {
    record.error = ImageError::kBadLayout;
    return false;
  }
  record.width = uint16_t(xmax + 1 - xmin);
  record.height = uint16_t(ymax + 1 - ymin);
  record.scan_line_bytes = uint32_t{planes} * plane_bytes;
  layout = {kind->kind, record.width, record.height, bits, plane_bytes, record.scan_line_bytes};

  const std::span<const uint8_t> header_palette =
      file.subspan(kHeaderPaletteOffset, 3 * kHeaderPaletteColours);
  switch (layout.kind) {
    case PcxKind::kPacked:
    case PcxKind::kPlanar:
      ColoursFrom8Bit(header_palette.first(3 * (size_t{1} << (bits * planes))), record.palette);
      // A two-colour file that leaves both entries alike means black and white.
      if (bits * planes == 1 && record.palette[0] == record.palette[1]) {
        record.palette[0] = {0, 0, 0};
        record.palette[1] = {63, 63, 63};
      }
      break;
    case PcxKind::kIndexed:
      if (file.size() >= kPcxHeaderBytes + 1 + kPaletteBytes &&
          file[file.size() - kPaletteBytes - 1] == kPaletteMarker) {
        ColoursFrom8Bit(file.last(kPaletteBytes), record.palette);
      } else {
        for (size_t i = 0; i < record.palette.size(); ++i) {
          const uint8_t grey = uint8_t(i >> 2);
          record.palette[i] = {grey, grey, grey};
        }
      }
      break;
    case PcxKind::kTrueColour:
      break;  // made from the picture's colours
  }
  return true;
}

// Decodes the run-length data into scan lines of layout.line_bytes in `line` (which has
// kSplatBytes of slack past them) and calls on_line(row) for each. Returns the rows
// finished; `partial` is how far the unfinished one came when the data ended first.
template <typename OnLine>
uint32_t DecodeScanLines(std::span<const uint8_t> file, const PcxLayout& layout,
                         std::vector<uint8_t>& line, uint32_t& partial, OnLine on_line) {
  const uint32_t line_bytes = layout.line_bytes;
  const uint32_t height = layout.height;
  uint8_t* out = line.data();
  const uint8_t* p = file.data() + kPcxHeaderBytes;
  const uint8_t* const end = file.data() + file.size();
  uint32_t pos = 0;
  uint32_t row = 0;
  auto finish_line = [&]() {
    on_line(row);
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
  partial = pos;
  return row;
}

// Pixel x of the row when the scan line is packed or planar, as a palette index.
uint8_t PackedPixel(const uint8_t* line, uint32_t bits, uint32_t x) {
  const uint32_t bit = x * bits;
  const uint32_t shift = 8 - bits - (bit & 7);
  return uint8_t(line[bit >> 3] >> shift & ((1u << bits) - 1));
}

uint8_t PlanarPixel(const uint8_t* line, uint32_t plane_bytes, uint32_t x) {
  const uint32_t shift = 7 - (x & 7);
  uint8_t index = 0;
  for (uint32_t plane = 0; plane < 4; ++plane) {
    index |= uint8_t((line[plane * plane_bytes + (x >> 3)] >> shift & 1) << plane);
  }
  return index;
}

PackedColour TrueColourPixel(const uint8_t* line, uint32_t plane_bytes, uint32_t x) {
  return PackColour(Rgb{uint8_t(line[x] >> 2), uint8_t(line[plane_bytes + x] >> 2),
                        uint8_t(line[2 * plane_bytes + x] >> 2)});
}

// How many pixels of a row the line's planes hold; the rest are colour 0.
uint32_t CoveredPixels(const PcxLayout& layout) {
  const uint64_t bits_per_pixel = layout.kind == PcxKind::kPacked ? layout.bits : 1;
  const uint64_t held = layout.kind == PcxKind::kTrueColour
                            ? layout.plane_bytes
                            : uint64_t{layout.plane_bytes} * 8 / bits_per_pixel;
  return uint32_t(std::min<uint64_t>(layout.width, held));
}

// Runs the decoder over the file and hands every row to `put_row(row, line)`; the part
// row when the data end first comes with the rest of its line as 0.
template <typename PutRow>
bool DecodeRows(std::span<const uint8_t> file, const PcxLayout& layout, PutRow put_row) {
  std::vector<uint8_t> line(size_t{layout.line_bytes} + kSplatBytes, 0);
  uint32_t partial = 0;
  uint32_t rows = DecodeScanLines(file, layout, line, partial,
                                  [&](uint32_t row) { put_row(row, line.data()); });
  if (rows == layout.height) return true;
  if (partial != 0) {
    std::memset(line.data() + partial, 0, layout.line_bytes - partial);
    put_row(rows, line.data());
  }
  return false;
}

// 8-bit one-plane files: the row is the line's first `width` bytes.
bool DecodeIndexed(std::span<const uint8_t> file, const PcxLayout& layout, RowSink& sink) {
  const uint32_t width = layout.width;
  const uint32_t line_bytes = layout.line_bytes;
  // When the width is larger than the line, the bytes past the line are 0.
  std::vector<uint8_t> line(std::max(line_bytes + kSplatBytes, width), 0);
  const std::span<const uint8_t> row_pixels(line.data(), width);
  uint32_t partial = 0;
  uint32_t rows = DecodeScanLines(file, layout, line, partial, [&](uint32_t row) {
    if (width > line_bytes) std::memset(line.data() + line_bytes, 0, width - line_bytes);
    if (width != 0) sink.PutRow(uint16_t(row), 0, row_pixels);
  });
  if (rows == layout.height) return true;
  uint32_t kept = std::min(partial, width);
  if (kept != 0) sink.PutRow(uint16_t(rows), 0, row_pixels.first(kept));
  return false;
}

bool DecodePaletted(std::span<const uint8_t> file, const PcxLayout& layout, RowSink& sink) {
  std::vector<uint8_t> pixels(layout.width, 0);
  const uint32_t covered = CoveredPixels(layout);
  return DecodeRows(file, layout, [&](uint32_t row, const uint8_t* line) {
    if (layout.kind == PcxKind::kPacked) {
      for (uint32_t x = 0; x < covered; ++x) pixels[x] = PackedPixel(line, layout.bits, x);
    } else {
      for (uint32_t x = 0; x < covered; ++x) pixels[x] = PlanarPixel(line, layout.plane_bytes, x);
    }
    if (layout.width != 0) sink.PutRow(uint16_t(row), 0, pixels);
  });
}

// Counts the colours in a first pass, maps them to the palette made from them in a second.
bool DecodeTrueColour(std::span<const uint8_t> file, const PcxLayout& layout, RowSink& sink,
                      Palette& palette) {
  const uint32_t covered = CoveredPixels(layout);
  ColourHistogram histogram;
  DecodeRows(file, layout, [&](uint32_t, const uint8_t* line) {
    for (uint32_t x = 0; x < covered; ++x)
      histogram.Add(TrueColourPixel(line, layout.plane_bytes, x));
    for (uint32_t x = covered; x < layout.width; ++x) histogram.Add(0);
  });
  const ColourMap map = QuantiseColours(histogram);
  palette = map.palette;
  std::vector<uint8_t> pixels(layout.width, map.index[0]);
  return DecodeRows(file, layout, [&](uint32_t row, const uint8_t* line) {
    for (uint32_t x = 0; x < covered; ++x) {
      pixels[x] = map.index[TrueColourPixel(line, layout.plane_bytes, x)];
    }
    if (layout.width != 0) sink.PutRow(uint16_t(row), 0, pixels);
  });
}

}  // namespace

ImageRecord DecodePcx(std::span<const uint8_t> file, RowSink& sink) {
  ImageRecord record;
  PcxLayout layout;
  if (!ReadPcxHeader(file, record, layout)) return record;
  if (!sink.Start(record.width, record.height)) {
    record.error = ImageError::kNoMemory;
    return record;
  }
  if (layout.height == 0) return record;
  if (layout.line_bytes == 0) {
    record.complete = false;
    return record;
  }
  bool whole = false;
  switch (layout.kind) {
    case PcxKind::kIndexed:
      whole = DecodeIndexed(file, layout, sink);
      break;
    case PcxKind::kPacked:
    case PcxKind::kPlanar:
      whole = DecodePaletted(file, layout, sink);
      break;
    case PcxKind::kTrueColour:
      whole = DecodeTrueColour(file, layout, sink, record.palette);
      break;
  }
  record.complete = whole;
  return record;
}

ImageRecord DecodePcx(std::span<const uint8_t> file, const DecodeLimits& limits) {
  return DecodeToRecord(
      [](std::span<const uint8_t> f, RowSink& sink) { return DecodePcx(f, sink); }, file, limits);
}

}  // namespace viewers
