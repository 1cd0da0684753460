// Fuzz harness for DecodePal: an accepted file gives 1 to 256 colours, all 0..63.
#include <cstddef>
#include <cstdint>
#include <span>

#include "viewers/decode/fuzz/checking_sink.h"
#include "viewers/decode/pic_pal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using viewers::fuzz::Require;
  viewers::PalRecord pal = viewers::DecodePal(std::span<const uint8_t>(data, size));
  if (pal.error != viewers::ImageError::kNone) return 0;
  // A colour takes 3 bytes and none may be left over: 48 bytes must give a count of 16, and 768
  // bytes is the longest file that can be accepted.
  Require(pal.count >= 1 && pal.count <= 256 && size_t{pal.count} * 3 == size);
  for (const viewers::Rgb& c : pal.colours) Require(c.red < 64 && c.green < 64 && c.blue < 64);
  return 0;
}
