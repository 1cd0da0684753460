#pragma once
// FLI animations (320 x 200, 256 colours): the file and frame headers, and the decoder that
// runs one frame's chunks into a picture of 64000 bytes and 256 colour registers.
//
//   file header, 128 bytes   4 size (not used), 2 type AF11h, 2 frames n, 8 width, height,
//                            depth, flags (not used), 2 speed, 110 not used
//   frame header, 16 bytes   4 frame size including the header, 2 type (not tested),
//                            2 chunk count, 8 not used
//   chunk header, 6 bytes    4 size (not used: a chunk's data end where its packets end),
//                            2 type
//
//   11 colour      word packets; each: skip byte, count byte (0 = 256), count x (r, g, b)
//   12 line delta  word lines to skip, word lines; each line: packet byte; each packet:
//                  skip byte, signed size: >= 0 size literal bytes, < 0 one byte -size times
//   13 black       no data: the picture cleared to 0
//   15 byte run    200 lines; each: packet byte; each packet: signed size: >= 0 one byte size
//                  times, < 0 -size literal bytes
//   16 copy        64000 pixel bytes
//   other          no data: the next chunk header follows the type word
//
// A file holds frames 1 .. n + 1: the last is the ring frame that leads from frame n back to
// the picture of frame 1, so a loop plays frame 1 once and frames 2 .. n + 1 over and over.
//
// Nothing is read outside the frame's data and nothing is written outside the picture: a
// chunk, packet or run that would do either stops the frame there, and what was drawn before
// it stays. A run is drawn whole or not at all.

#include <cstdint>
#include <optional>
#include <span>

namespace viewers {

constexpr uint32_t kFliHeaderSize = 128;
constexpr uint32_t kFliFrameHeaderSize = 16;
constexpr uint32_t kFliWidth = 320;
constexpr uint32_t kFliPictureSize = 64000;
// The player's frame buffer: the largest frame data it takes.
constexpr uint32_t kFliFrameBufferSize = 65534;
// Frame delay in fine timer units (1/256 of a BIOS tick) per step of the header's speed.
constexpr uint16_t kFliUnitsPerSpeed = 65;

enum class FliChunk : uint16_t {
  kColour = 11,
  kLineDelta = 12,
  kBlack = 13,
  kByteRun = 15,
  kCopy = 16,
};

struct FliHeader {
  uint16_t frames = 0;  // n: frames 2 .. n + 1 make one pass
  uint16_t speed = 0;
  // speed x 65 fine units, as the 16-bit product it is.
  uint16_t DelayUnits() const { return static_cast<uint16_t>(speed * kFliUnitsPerSpeed); }
};

// The file header, when bytes 4 and 5 are 11h and AFh; nothing for any other type or a
// header shorter than 128 bytes.
std::optional<FliHeader> ParseFliHeader(std::span<const uint8_t> header);

struct FliFrameHeader {
  uint32_t frame_size = 0;  // including the 16 header bytes
  uint16_t chunks = 0;
  // The data after the header: frame size - 16, and 0 for a size below 16.
  uint32_t DataSize() const { return frame_size > kFliFrameHeaderSize ? frame_size - 16 : 0; }
};

// A frame header of 16 bytes.
FliFrameHeader ParseFliFrameHeader(std::span<const uint8_t, kFliFrameHeaderSize> header);

// Where a frame is drawn. Every call is inside the picture: offset + count <= 64000, and
// count is 1 or more.
class FliScreen {
 public:
  virtual ~FliScreen() = default;
  virtual void Fill(uint32_t offset, uint8_t value, uint32_t count) = 0;
  virtual void Copy(uint32_t offset, std::span<const uint8_t> pixels) = 0;
  // Colour registers first, first + 1 ... (wrapping from 255 to 0) from red, green, blue
  // triplets; rgb.size() is a multiple of 3, at most 768.
  virtual void SetColours(uint8_t first, std::span<const uint8_t> rgb) = 0;
};

// Runs `chunks` chunks of a frame's data into the screen. True when every chunk was read
// whole; false when one stopped the frame early (reading past the data, drawing past the
// picture). fli_frame_decoder.h has the same as a template over the screen.
bool DecodeFliFrame(std::span<const uint8_t> data, uint16_t chunks, FliScreen& screen);

// A picture held in host memory (tests, fuzzing, the benchmark's reference).
struct FliPicture final : FliScreen {
  uint8_t pixels[kFliPictureSize] = {};
  uint8_t colours[256 * 3] = {};
  void Fill(uint32_t offset, uint8_t value, uint32_t count) override;
  void Copy(uint32_t offset, std::span<const uint8_t> data) override;
  void SetColours(uint8_t first, std::span<const uint8_t> rgb) override;
};

}  // namespace viewers
