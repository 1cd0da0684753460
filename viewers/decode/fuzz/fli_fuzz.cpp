// Fuzz harness for DecodeFliFrame: the input is one frame, its 16-byte header and its data.
// The screen traps on a draw outside the picture or a colour call of a wrong size, and a
// decoded copy of the data checks that nothing is read outside it. The same bytes also go
// through the file header's parser.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "viewers/decode/fli_decoder.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

class CheckingScreen final : public viewers::FliScreen {
 public:
  void Fill(uint32_t offset, uint8_t value, uint32_t count) override {
    Require(count > 0 && offset < viewers::kFliPictureSize &&
            count <= viewers::kFliPictureSize - offset);
    std::memset(pixels_ + offset, value, count);
  }
  void Copy(uint32_t offset, std::span<const uint8_t> data) override {
    Require(!data.empty() && offset < viewers::kFliPictureSize &&
            data.size() <= viewers::kFliPictureSize - offset);
    std::memcpy(pixels_ + offset, data.data(), data.size());
  }
  void SetColours(uint8_t, std::span<const uint8_t> rgb) override {
    Require(!rgb.empty() && rgb.size() % 3 == 0 && rgb.size() <= 768);
    checksum_ += rgb.front() + rgb.back();
  }

 private:
  uint8_t pixels_[viewers::kFliPictureSize] = {};
  unsigned checksum_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> input(data, size);
  (void)viewers::ParseFliHeader(input);
  if (size < viewers::kFliFrameHeaderSize) return 0;
  const viewers::FliFrameHeader header =
      viewers::ParseFliFrameHeader(input.first<viewers::kFliFrameHeaderSize>());
  // The frame's data in a buffer of their own size, so a read past them is seen.
  std::vector<uint8_t> frame(input.begin() + viewers::kFliFrameHeaderSize, input.end());
  if (frame.size() > viewers::kFliFrameBufferSize) frame.resize(viewers::kFliFrameBufferSize);
  static auto screen = std::make_unique<CheckingScreen>();
  viewers::DecodeFliFrame(frame, header.chunks, *screen);
  return 0;
}
