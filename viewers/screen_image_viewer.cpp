#include "viewers/screen_image_viewer.h"

#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "rtl/system.h"
#include "rtl/system_files.h"
#include "toolkit/input.h"
#include "viewers/decode/screen_image.h"
#include "viewers/file_bytes.h"
#include "viewers/graphics_mode.h"
#include "viewers/video_calls.h"

namespace viewers {

namespace {

constexpr uint32_t kVideoLinear = 0xA0000;
constexpr uint8_t kMode256 = 0x13;

// A screen image held for showing: the decoded blocks, and the heap they take as the
// program's ordinary heap blocks (one in mode 13h, else one per plane).
struct HeldScreenImage {
  ScreenImage image;
  std::vector<rtl::HeapCharge> blocks;
};

// Reads the file under the run time's I/O checking: a file that cannot be opened stops the
// program with the DOS error, one too short for its mode with a read error, and a heap
// without room for a block with the heap error.
void LoadScreenImage(std::string_view name, HeldScreenImage& held) {
  rtl::File file(name);
  file.Reset();
  std::vector<uint8_t> bytes;
  ReadWholeFile(file, bytes);
  file.Close();
  held.image = DecodeScreenImage(bytes);
  if (held.image.error == ImageError::kReadPastEnd) rtl::IoFail(rtl::kErrDiskRead, name);
  if (held.image.error != ImageError::kNone) return;
  const int blocks = held.image.mode == kMode256 ? 1 : 4;
  for (int i = 0; i < blocks; ++i) held.blocks.push_back(rtl::ChargeMem(held.image.plane_size));
}

void ShowScreenImage(const ScreenImage& image) {
  platform::Memory& memory = platform::Pc().memory();
  if (image.mode == kMode256) {
    SetDacBlock(image.palette);
    memory.WriteBlock(kVideoLinear, image.planes[0]);
    return;
  }
  for (uint8_t i = 0; i < 16; ++i) {
    const uint8_t value = image.palette_registers[i];
    SetPaletteRegister(i, value);
    SetDacRegister(value, image.register_colours[i]);
  }
  for (int p = 0; p < 4; ++p) {
    SetMapMask(static_cast<uint8_t>(1 << p));
    memory.WriteBlock(kVideoLinear, image.planes[p]);
  }
}

}  // namespace

uint16_t ViewScreenImage(std::string_view name) {
  class Steps final : public ViewerSteps {
   public:
    explicit Steps(std::string_view name) : name_(name) {}
    std::string FileName() const override { return name_; }
    uint16_t Load() override {
      LoadScreenImage(name_, held_);
      return held_.image.error == ImageError::kNone ? kViewerDone : kViewerLoadError;
    }
    uint8_t FileVideoMode() const override { return held_.image.mode; }
    void Draw() override { ShowScreenImage(held_.image); }
    uint16_t Show() override {
      while (toolkit::GetKey() != toolkit::kKeyEsc) {
      }
      return kViewerDone;
    }
    void Free() override { held_ = {}; }

   private:
    std::string name_;
    HeldScreenImage held_;
  };
  Steps steps(name);
  return RunViewerFrame(ViewerKind::kScreenImage, steps);
}

}  // namespace viewers
