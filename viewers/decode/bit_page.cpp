// One-bit page reader.
#include "viewers/decode/bit_page.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace viewers {
namespace {

constexpr uint8_t kSetColour = 15;
// Height and row numbers are passed on as uint16_t, so a larger count would wrap in the casts
// below.
constexpr uint32_t kMaxRows = 0xFFFF;

// The 16-colour default palette on the 0..63 scale.
constexpr std::array<Rgb, 16> kDefaultColours = {{
    {0, 0, 0},
    {0, 0, 42},
    {0, 42, 0},
    {0, 42, 42},
    {42, 0, 0},
    {42, 0, 42},
    {42, 21, 0},
    {42, 42, 42},
    {21, 21, 21},
    {21, 21, 63},
    {21, 63, 21},
    {21, 63, 63},
    {63, 21, 21},
    {63, 21, 63},
    {63, 63, 21},
    {63, 63, 63},
}};

}  // namespace

int32_t BitPageLastRow(uint64_t file_size) {
  uint64_t rows = std::min<uint64_t>(file_size / kBitPageRowBytes, INT32_MAX);
  // The cap above keeps this cast in range. 1050 bytes hold 10 rows and give 8; an empty file
  // gives -2.
  return int32_t(rows) - 2;
}

ImageRecord DecodeBitPage(std::span<const uint8_t> file, RowSink& sink) {
  ImageRecord record;
  uint64_t rows = file.size() / kBitPageRowBytes;
  if (rows > kMaxRows) {
    rows = kMaxRows;
    record.complete = false;
  }
  record.width = kBitPageWidth;
  record.height = uint16_t(rows);
  std::copy(kDefaultColours.begin(), kDefaultColours.end(), record.palette.begin());
  // Width, height and palette are already set if the sink refuses. A file under 105 bytes still
  // gets here, with height 0.
  if (!sink.Start(record.width, record.height)) {
    record.error = ImageError::kNoMemory;
    return record;
  }
  // One buffer serves every row, so a sink that keeps pixels must copy them during PutRow.
  std::array<uint8_t, kBitPageWidth> row;
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* bits = file.data() + size_t{y} * kBitPageRowBytes;
    for (uint32_t i = 0; i < kBitPageRowBytes; ++i) {
      for (int bit = 0; bit < 8; ++bit) {
        // Shifting brings the wanted bit to the top: 0xA0 yields 15, 0, 15, then five zeros.
        row[i * 8 + bit] = (bits[i] << bit) & 0x80 ? kSetColour : 0;
      }
    }
    sink.PutRow(uint16_t(y), 0, row);
  }
  return record;
}

ImageRecord DecodeBitPage(std::span<const uint8_t> file, const DecodeLimits& limits) {
  // The lambda settles which DecodeBitPage overload is meant.
  return DecodeToRecord(
      [](std::span<const uint8_t> f, RowSink& sink) { return DecodeBitPage(f, sink); }, file,
      limits);
}

}  // namespace viewers
