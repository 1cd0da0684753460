// PIC and PAL readers.
#include "viewers/decode/pic_pal.h"

#include <algorithm>
#include <array>

namespace viewers {
namespace {

// Turns a planar picture file into linear rows for a RowSink, and a separate colour file into a
// palette. Each reader checks its file first, so a refused one yields just an error code.
constexpr size_t kPlaneBytes = 16000;
constexpr uint32_t kPlaneRowBytes = kPicWidth / 4;
constexpr size_t kMaxPalColours = 256;
constexpr uint8_t kMaxDacValue = 63;

}  // namespace

bool IsPicFile(std::span<const uint8_t> file) {
  // The size is compared first, so the index reads cannot run past a short file.
  return file.size() == kPicFileBytes && file[0] == 'P' && file[1] == 'I' && file[2] == 'C';
}

ImageRecord DecodePic(std::span<const uint8_t> file, RowSink& sink) {
  ImageRecord record;
  if (!IsPicFile(file)) {
    record.error = ImageError::kBadPicture;
    return record;
  }
  record.width = kPicWidth;
  record.height = kPicHeight;
  if (!sink.Start(record.width, record.height)) {
    record.error = ImageError::kNoMemory;
    return record;
  }
  const uint8_t* planes = file.data() + kPicSignatureBytes;
  std::array<uint8_t, kPicWidth> row;
  for (uint32_t y = 0; y < kPicHeight; ++y) {
    for (uint32_t x = 0; x < kPicWidth; ++x) {
      // Four neighbouring pixels share one offset, each in its own plane: x = 5, y = 1 reads
      // planes[16000 + 80 + 1].
      row[x] = planes[(x % 4) * kPlaneBytes + y * kPlaneRowBytes + x / 4];
    }
    sink.PutRow(uint16_t(y), 0, row);
  }
  return record;
}

ImageRecord DecodePic(std::span<const uint8_t> file, const DecodeLimits& limits) {
  return DecodeToRecord(
      [](std::span<const uint8_t> f, RowSink& sink) { return DecodePic(f, sink); }, file, limits);
}

PalRecord DecodePal(std::span<const uint8_t> file) {
  PalRecord pal;
  // The lower bound refuses an empty file, since 0 % 3 is 0; the upper one keeps the count within
  // 256 entries.
  bool sized = file.size() >= 3 && file.size() <= 3 * kMaxPalColours && file.size() % 3 == 0;
  if (!sized || std::any_of(file.begin(), file.end(), [](uint8_t v) { return v > kMaxDacValue; })) {
    pal.error = ImageError::kBadPalette;
    return pal;
  }
  pal.count = uint16_t(file.size() / 3);
  ColoursFrom6Bit(file, pal.colours);
  return pal;
}

}  // namespace viewers
