// Fuzz harness for DecodeScreenImage: a decoded image has exactly the blocks its mode needs.
#include <cstddef>
#include <cstdint>
#include <span>

#include "viewers/decode/fuzz/checking_sink.h"
#include "viewers/decode/screen_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using viewers::fuzz::Require;
  viewers::ScreenImage image = viewers::DecodeScreenImage(std::span<const uint8_t>(data, size));
  if (image.error != viewers::ImageError::kNone) return 0;
  Require(image.plane_size != 0 && image.plane_size == viewers::ScreenImagePlaneSize(image.mode));
  size_t planes = image.mode == 0x13 ? 1 : 4;
  for (size_t p = 0; p < image.planes.size(); ++p) {
    Require(image.planes[p].size() == (p < planes ? image.plane_size : 0));
  }
  return 0;
}
