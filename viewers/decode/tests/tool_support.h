#pragma once
// Helpers for tests that check the decoders against pictures written and read back by
// independent tools: a scratch directory, running a shell command, files as bytes, and
// the readback of giflib's text dump of a GIF.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "viewers/decode/image_record.h"

namespace viewers::test {

// True when `program` is on the PATH.
bool HaveTool(const std::string& program);

// A fresh directory under the test temporary directory, removed at the end.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  std::filesystem::path File(const std::string& name) const { return dir_ / name; }
  // The path as a shell word (the directory has no blanks or quotes).
  std::string Path(const std::string& name) const { return File(name).string(); }

 private:
  std::filesystem::path dir_;
};

// Runs `command` through the shell; true when it exits with status 0.
bool RunShell(const std::string& command);

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes);
std::string ReadText(const std::filesystem::path& path);

// What `gifbuild -d` reads back from a GIF of images without transparency or disposal,
// composed as the GIF reader composes such a file: every image drawn into the screen at
// its place, clipped, later over earlier, the rest colour 0; the palette of the first
// image's own table, else the global one, shifted to the 0..63 scale. `colours` is every
// pixel's colour through the table of the image that drew it (colour 0 of the global
// table, else of the first image's, where none did); `one_palette` says whether all
// images have the same colours.
struct GifReadback {
  bool ok = false;
  uint16_t width = 0;
  uint16_t height = 0;
  int images = 0;
  bool any_interlaced = false;
  bool any_local_table = false;
  Palette palette{};
  std::vector<uint8_t> pixels;
  bool one_palette = true;
  std::vector<Rgb> colours;
};

GifReadback ParseGifDump(const std::string& dump);

// Runs gifbuild -d on a file and parses what it prints.
GifReadback ReadBackGif(const Scratch& scratch, const std::string& gif_name);

// A binary PPM (P6) read back by a tool: width, height and 8-bit R, G, B per pixel.
struct RgbPicture {
  bool ok = false;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;
};

RgbPicture ParsePpm(std::span<const uint8_t> bytes);

// Frame `frame` of a GIF as ImageMagick composes it (-coalesce), laid on `background`
// where it is transparent, as a PPM.
RgbPicture ReadBackGifFrame(const Scratch& scratch, const std::string& gif_name, int frame,
                            Rgb background_8bit);

}  // namespace viewers::test
