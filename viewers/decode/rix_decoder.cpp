// RIX reader: a fixed header with the palette, then the raw pixels.
#include "viewers/decode/rix_decoder.h"

#include "common/byte_reader.h"

namespace viewers {

using common::ByteReader;
namespace {

// 0 signature (4), 4 width, 6 height, 8 palette and storage type (2), 10 palette (768),
// 778 two bytes not used, 780 pixels.
constexpr size_t kWidthOffset = 4;
constexpr size_t kPaletteOffset = 10;

}  // namespace

bool IsRixSignature(std::span<const uint8_t> head) {
  // The fourth byte is not looked at. DecodeRix does not call this, so a caller that needs the
  // signature checked does it first.
  return head.size() >= 3 && head[0] == 'R' && head[1] == 'I' && head[2] == 'X';
}

ImageRecord DecodeRix(std::span<const uint8_t> file, RowSink& sink) {
  ImageRecord record;
  ByteReader in(file);
  in.Seek(kWidthOffset);
  record.width = in.U16();
  record.height = in.U16();
  in.Seek(kPaletteOffset);
  ColoursFrom6Bit(in.Bytes(3 * record.palette.size()), record.palette);
  in.Seek(kRixPixelOffset);
  if (in.failed()) {
    // Drops the size and colours already stored, so the failed record carries only its error.
    record = {};
    record.error = ImageError::kReadPastEnd;
    return record;
  }
  if (!sink.Start(record.width, record.height)) {
    record.error = ImageError::kNoMemory;
    return record;
  }
  const size_t width = record.width;
  // With a width of 0 there is nothing to read or send, and the picture still counts as complete.
  for (uint32_t y = 0; y < record.height && width != 0; ++y) {
    std::span<const uint8_t> row = in.UpTo(width);
    if (!row.empty()) sink.PutRow(uint16_t(y), 0, row);
    // Width 320 with 500 bytes left gives one full row, then a part row of 180 that is sent before
    // decoding stops as incomplete.
    if (row.size() < width) {
      record.complete = false;
      break;
    }
  }
  return record;
}

ImageRecord DecodeRix(std::span<const uint8_t> file, const DecodeLimits& limits) {
  return DecodeToRecord(
      [](std::span<const uint8_t> f, RowSink& sink) { return DecodeRix(f, sink); }, file, limits);
}

}  // namespace viewers
