#pragma once
// The still-image viewer of function codes "3", "4" and "9": a GIF, RIX or PCX picture
// (the file's first bytes decide, not its name) decoded whole into a LargeBuffer of one byte
// per pixel, then shown in 320 x 200 x 256 and scrolled with the cursor keys.

#include <cstdint>
#include <string_view>

#include "common/large_buffer.h"
#include "viewers/decode/image_record.h"

namespace viewers {

// The handler: 0 shown, 207 the picture could not be loaded (a file that cannot be opened,
// a refused header, no memory for the pixel store), 208 no VGA.
uint16_t ShowStillImage(std::string_view name);

// A picture loaded for viewing: its size and palette, and the pixel store it owns.
struct LoadedImage {
  ImageRecord record;  // error, size and palette; no pixels (they are in the store)
  common::LargeBuffer pixels;
};

// Reads and decodes the file into image.pixels (automatic placement). On return
// image.record.error is 0 or the reason it failed (the run time's open error, the decoder's
// error, kNoMemory when the store could not be had); on failure no store is held.
void LoadImage(std::string_view name, LoadedImage& image);

}  // namespace viewers
