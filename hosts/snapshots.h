#pragma once
// SNX_SNAPSHOTS: the picture of a graphics mode written as 0001.png, 0002.png ... each time
// the program waits for a key with none waiting (the machine's idle hook). A picture is
// written only when it differs from the last one written (pixels, palette or screen on),
// so a program that polls the keyboard while nothing changes leaves one file, and an
// animation playing while it waits leaves one file per changed frame it waited on. Text
// modes write nothing and make the next graphics picture count as new. Files that exist
// are overwritten; a file that cannot be written is skipped and the program carries on.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/machine/machine.h"

namespace hosts {

class SnapshotWriter {
 public:
  explicit SnapshotWriter(std::filesystem::path dir) : dir_(std::move(dir)) {}

  // True when a file was written.
  bool Take(const platform::Machine& machine);
  int files_written() const { return next_ - 1; }

 private:
  std::filesystem::path dir_;
  int next_ = 1;
  bool has_last_ = false;
  int last_width_ = 0, last_height_ = 0;
  std::vector<uint8_t> last_pixels_;
  std::vector<uint32_t> last_palette_;
};

// Writes 0001.png, 0002.png ... into dir whenever the machine waits for a key in a
// graphics mode (through Machine::SetIdleHook).
void InstallSnapshots(platform::Machine& machine, const std::filesystem::path& dir);

}  // namespace hosts
