#pragma once
// The visible picture of a graphics mode, taken in-process: what a PNG snapshot holds and
// what tests compare. Text modes have no snapshot (their screen goes to screen files).

#include <array>
#include <cstdint>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/video/vga.h"
#include "platform/video/video_output.h"

namespace platform {

struct IndexedPicture {
  int width = 0;
  int height = 0;
  int mode = 0;                     // BIOS mode (0040:0049)
  bool screen_on = true;            // false: the monitor shows black
  std::vector<uint8_t> colors;      // per pixel what the program drew: 4-bit colour or byte
  std::vector<uint8_t> indices;     // per pixel the DAC entry shown (palette, pixel mask)
  std::array<DacEntry, 256> dac{};  // 6-bit components

  // 0x00RRGGBB of pixel (x, y) as the monitor shows it.
  uint32_t Rgb(int x, int y) const;
};

// False (picture untouched) in a text mode or without a VGA device.
bool SnapshotIndexed(const Machine& machine, IndexedPicture& picture);
// The picture as RGB, text modes included: the machine's VideoOutput::Render.
bool SnapshotRgb(const Machine& machine, GraphicsView& view);

}  // namespace platform
