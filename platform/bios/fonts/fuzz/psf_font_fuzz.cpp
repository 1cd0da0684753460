// Feeds arbitrary bytes to the PSF reader: it must refuse or read them, never overrun.
#include <cstddef>
#include <cstdint>

#include "platform/bios/fonts/psf_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::PsfFont font;
  if (platform::ParsePsf({data, size}, font) == platform::PsfError::kNone) {
    for (int i = 0; i < font.count; ++i) (void)font.Glyph(i);
    (void)font.Find(0x2588);
  }
  return 0;
}
