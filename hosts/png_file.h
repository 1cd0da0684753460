#pragma once
// PNG files of pictures of the virtual PC (libpng, opened at the first use). A VGA picture never
// has more than 256 colours, so it is written as an 8-bit palette image: the pixels are DAC indices
// and the palette is the DAC, which keeps both the picture and its indices readable.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace hosts {

// Opens libpng (done by the first write otherwise); false and a one-line reason when the
// host has none.
bool LoadPngLibrary(std::string& error);

// palette: 256 entries 0x00RRGGBB. False with a reason when the file cannot be written.
bool WriteIndexedPng(const std::filesystem::path& path, int width, int height,
                     std::span<const uint8_t> pixels, std::span<const uint32_t> palette,
                     std::string& error);

}  // namespace hosts
