/*
 * Writes a palette picture through libpng's simplified API, reached by function pointers looked up
 * at run time. A write checks its buffers, gets the library from LoadPng, repacks the palette into
 * RGB bytes and hands everything over in one call.
 */
#include "hosts/png_file.h"

#include <png.h>

#include <array>
#include <cstring>

#include "hosts/shared_library.h"

namespace hosts {

namespace {

// libpng is opened with the first snapshot: most runs take none.
struct PngLibrary {
  decltype(&::png_image_write_to_file) write_to_file = nullptr;
  decltype(&::png_image_free) free = nullptr;
};

// The static initialiser runs once, so a failed load is not tried again: later calls get the
// stored reason. The slots point into png, which therefore has to be static too.
const PngLibrary* LoadPng(std::string& error) {
  static PngLibrary png;
  static std::string failure;
  static const bool loaded = [] {
    const LibraryFunction slots[] = {
        {"png_image_write_to_file", reinterpret_cast<void**>(&png.write_to_file)},
        {"png_image_free", reinterpret_cast<void**>(&png.free)}};
    if (OpenLibrary("libpng16.so.16", slots, failure)) return true;
    failure = "cannot load libpng: " + failure;
    return false;
  }();
  if (!loaded) {
    error = failure;
    return nullptr;
  }
  return &png;
}

}  // namespace

bool LoadPngLibrary(std::string& error) {
  return LoadPng(error) != nullptr;
}

bool WriteIndexedPng(const std::filesystem::path& path, int width, int height,
                     std::span<const uint8_t> pixels, std::span<const uint32_t> palette,
                     std::string& error) {
  // libpng receives bare pointers without lengths, so short buffers must be turned away here.
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * height ||
      palette.size() < 256) {
    error = "no picture to write";
    return false;
  }
  const PngLibrary* png = LoadPng(error);
  if (!png) return false;
  std::array<uint8_t, 256 * 3> colormap{};
  for (int i = 0; i < 256; ++i) {
    // libpng wants the bytes in the order red, green, blue: 0x00FF8000 becomes FF, 80, 00.
    colormap[i * 3] = static_cast<uint8_t>(palette[i] >> 16);
    colormap[i * 3 + 1] = static_cast<uint8_t>(palette[i] >> 8);
    colormap[i * 3 + 2] = static_cast<uint8_t>(palette[i]);
  }
  png_image image;
  // The simplified API requires its opaque pointer to be null before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 256;
  // The row stride equals width because each pixel is one index byte.
  if (!png->write_to_file(&image, path.c_str(), 0, pixels.data(), width, colormap.data())) {
    error = path.string() + ": " + image.message;
    png->free(&image);
    return false;
  }
  return true;
}

}  // namespace hosts
