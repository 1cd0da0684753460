#pragma once
// What every picture decoder hands back: the picture's size, its 8-bit palette indices,
// a 256-entry palette on the VGA DAC's 0..63 scale and a result code.
//
// Each decoder comes in two forms. The row-sink form passes every finished run of pixels
// to a RowSink as soon as it is known, so a viewer can stream it into its own pixel store
// without the picture being held twice; the record form does the same into a PixelStore
// and moves the pixels into ImageRecord::pixels.

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace viewers {

// One colour as the DAC takes it: each component 0..63.
struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

using Palette = std::array<Rgb, 256>;

// Colours from (red, green, blue) byte triplets, onto the DAC's 0..63 scale: 8-bit file values
// shifted right by 2, or values already on that scale kept to their low six bits, as the DAC
// keeps them. Fills as many colours from the first as there are whole triplets (at most
// colours.size()); the rest stay as they are.
void ColoursFrom8Bit(std::span<const uint8_t> rgb, std::span<Rgb> colours);
void ColoursFrom6Bit(std::span<const uint8_t> rgb, std::span<Rgb> colours);

// The image reader's error number. 0 is success; the viewers show any other value as
// "Error in loading image." (result 207). A caller that opens files itself may store the
// system's own open-error numbers (2 file not found, 3 path not found...) here as well.
enum class ImageError : uint16_t {
  kNone = 0,
  kNoMemory = 8,         // the sink refused the picture's size (no pixel store to be had)
  kReadPastEnd = 100,    // the file ends inside a part that must be whole (a header)
  kBadHeader = 300,      // not a GIF signature, or a GIF with no colour table at all
  kBadCodeSize = 301,    // a GIF image's LZW minimum code size is outside 2..9
  kBadScreenMode = 302,  // a screen image's mode byte names none of its five modes
  kBadPicture = 303,     // a PIC file of the wrong size or signature
  kBadPalette = 304,     // a PAL file of the wrong size or with a value above 63
  kBadLayout = 305,      // a PCX file of a bits-per-pixel and plane count no PCX kind has
};

struct ImageRecord {
  ImageError error = ImageError::kNone;
  uint16_t width = 0;
  uint16_t height = 0;
  // Entries the file does not give are 0.
  Palette palette{};
  // Decoded bytes per PCX scan line (planes x bytes per plane); 0 for other formats.
  uint32_t scan_line_bytes = 0;
  // False when decoding stopped early because the data were cut short or broken; what was
  // decoded before that point is kept, the rest of the picture is colour 0.
  bool complete = true;
  // width x height palette indices, rows top to bottom, no padding. Empty after the
  // row-sink form of a decoder, and when error is not kNone.
  std::vector<uint8_t> pixels;
};

// Receives a picture row by row. Calls come on the decoding thread, in the decoder.
class RowSink {
 public:
  virtual ~RowSink() = default;
  // Once, before any PutRow, with the picture's size. Returning false refuses the picture
  // (no store for it); the decoder then ends with ImageError::kNoMemory.
  virtual bool Start(uint16_t width, uint16_t height) = 0;
  // Finished pixels of row y from column x on. Always y < height and
  // x + pixels.size() <= width. Rows may come in any order (interlaced GIFs) and a part of
  // a row may come again (a later GIF image drawn over an earlier one); parts that never
  // come stay colour 0.
  virtual void PutRow(uint16_t y, uint16_t x, std::span<const uint8_t> pixels) = 0;
};

// Caps what the record form of a decoder may allocate.
struct DecodeLimits {
  uint64_t max_pixels = uint64_t{64} << 20;
};

// A RowSink that keeps the whole picture in memory, zero-filled at Start. The record
// forms of the decoders use it; a viewer may too.
class PixelStore final : public RowSink {
 public:
  explicit PixelStore(uint64_t max_pixels = DecodeLimits{}.max_pixels) : max_pixels_(max_pixels) {}

  bool Start(uint16_t width, uint16_t height) override;
  void PutRow(uint16_t y, uint16_t x, std::span<const uint8_t> pixels) override;

  std::vector<uint8_t> TakePixels() { return std::move(pixels_); }

 private:
  uint64_t max_pixels_;
  uint16_t width_ = 0;
  uint16_t height_ = 0;
  std::vector<uint8_t> pixels_;
};

// Runs the row-sink form `decode(file, sink)` into a PixelStore and returns its record
// with the pixels moved in (none when it failed).
template <typename Decoder>
ImageRecord DecodeToRecord(Decoder decode, std::span<const uint8_t> file,
                           const DecodeLimits& limits) {
  PixelStore store(limits.max_pixels);
  ImageRecord record = decode(file, store);
  if (record.error == ImageError::kNone) record.pixels = store.TakePixels();
  return record;
}

}  // namespace viewers
