/*
 * Writes the current graphics picture as a numbered PNG when it differs from the last one written.
 * InstallSnapshots gives the machine an idle hook that keeps a SnapshotWriter alive and calls Take
 * at each wait.
 */
#include "hosts/snapshots.h"

#include <cstdio>
#include <memory>
#include <string>

#include "hosts/png_file.h"
#include "platform/video/snapshot.h"

namespace hosts {

bool SnapshotWriter::Take(const platform::Machine& machine) {
  platform::IndexedPicture picture;
  if (!platform::SnapshotIndexed(machine, picture)) {
    has_last_ = false;
    return false;
  }
  std::vector<uint32_t> palette(256, 0);
  // With the screen off the palette stays all zero, so blanking a visible picture counts as a
  // change although its pixels are the same.
  if (picture.screen_on) {
    for (int i = 0; i < 256; ++i) palette[i] = platform::Vga::DacToRgb(picture.dac[i]);
  }
  if (has_last_ && picture.width == last_width_ && picture.height == last_height_ &&
      picture.indices == last_pixels_ && palette == last_palette_) {
    return false;
  }
  char name[16];
  std::snprintf(name, sizeof name, "%04d.png", next_);
  std::string error;
  if (!WriteIndexedPng(dir_ / name, picture.width, picture.height, picture.indices, palette,
                       error)) {
    // The number and the remembered picture stay as they were, so the next wait tries the same
    // file name again.
    return false;
  }
  ++next_;
  has_last_ = true;
  last_width_ = picture.width;
  last_height_ = picture.height;
  last_pixels_ = std::move(picture.indices);
  last_palette_ = std::move(palette);
  return true;
}

void InstallSnapshots(platform::Machine& machine, const std::filesystem::path& dir) {
  auto writer = std::make_shared<SnapshotWriter>(dir);
  machine.SetIdleHook([writer, &machine] { writer->Take(machine); });
}

}  // namespace hosts
