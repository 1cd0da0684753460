/*
 * Copies the machine's current picture out through its video output, either as palette indices
 * with the DAC beside them or as finished RGB. The indexed form accepts only graphics modes whose
 * memory sits at A000h, so a mode based at another segment is refused like a text mode.
 */
#include "platform/video/snapshot.h"

#include "platform/bios/bios_video.h"
#include "platform/video/vga_render.h"

namespace platform {

uint32_t IndexedPicture::Rgb(int x, int y) const {
  if (!screen_on || x < 0 || y < 0 || x >= width || y >= height) return 0;
  return Vga::DacToRgb(dac[indices[static_cast<size_t>(y) * width + x]]);
}

bool SnapshotIndexed(const Machine& machine, IndexedPicture& picture) {
  const Vga* vga = machine.Find<Vga>();
  VideoOutput* video = machine.video_output();
  if (!vga || !video || video->IsText()) return false;
  uint8_t mode = machine.memory().Read8(kBdaBase + 0x49);
  const VideoModeInfo* info = FindVideoMode(mode);
  // Every check comes before the first write to picture, so a refusal leaves the caller's copy as
  // it was.
  if (!info || info->width == 0 || info->segment != 0xA000) return false;
  picture.width = info->width;
  picture.height = info->height;
  picture.mode = mode;
  picture.screen_on = vga->screen_on();
  DecodeGraphics(*vga, info->width, info->height, picture.colors);
  // Palette and pixel mask are resolved once per colour value here, not once per pixel.
  std::array<uint8_t, 256> index = DacIndexTable(*vga);
  picture.indices.resize(picture.colors.size());
  for (size_t i = 0; i < picture.colors.size(); ++i) picture.indices[i] = index[picture.colors[i]];
  for (int i = 0; i < 256; ++i) picture.dac[i] = vga->dac(i);
  return true;
}

bool SnapshotRgb(const Machine& machine, GraphicsView& view) {
  VideoOutput* video = machine.video_output();
  if (!video) return false;
  video->Render(view);
  return true;
}

}  // namespace platform
