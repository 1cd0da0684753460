// Fuzz harness for stroked-font files, which the graph library and the engine read from
// disk: any bytes are taken as a file, and every character code is looked up, measured and
// walked through. Every stroke must lie in the format's range and come from inside the
// block, so a walk yields at most one command per two bytes.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "rtl/graph_text_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rtl::StrokedFont font;
  bool taken = font.Assign(std::span<const uint8_t>(data, size));
  if (taken != (size <= rtl::kFontHeaderBytes + rtl::kMaxFontBlockBytes)) std::abort();
  if (!taken) return 0;
  for (int code = 0; code < 256; ++code) {
    int index = font.IndexOf(static_cast<uint8_t>(code));
    if (index < -1 || index >= font.Count()) std::abort();
    if (index < 0) continue;
    if (font.Advance(index) > 255) std::abort();
    size_t commands = 0;
    font.WalkStrokes(index, [&](rtl::StrokeKind, int x, int y) {
      if (x < -64 || x > 63 || y < -64 || y > 63) std::abort();
      ++commands;
    });
    if (commands > font.block().size() / 2) std::abort();
  }
  return 0;
}
