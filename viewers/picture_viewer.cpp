#include "viewers/picture_viewer.h"

#include "common/path_utils.h"
#include "toolkit/input.h"
#include "viewers/graphics_mode.h"
#include "viewers/picture_kit.h"

namespace viewers {

namespace {

constexpr uint8_t kLoadingForeground = 14;  // yellow
constexpr uint8_t kLoadingBackground = 0;
constexpr int kLoadingX = 10;
constexpr int kLoadingY = 170;
constexpr int kLoadingPage = 1;  // the page on screen while the picture loads

}  // namespace

std::string PictureCompanion(std::string_view name, std::string_view extension) {
  std::string dir = common::FileDirOf(name);
  // A host path's directory already ends in its own separator.
  if (dir.empty() || dir.back() != '/') dir = common::AddBackslash(dir);
  return dir + common::FileNameOf(name) + std::string(extension);
}

uint16_t ViewPicture(std::string_view name) {
  class Steps final : public ViewerSteps {
   public:
    explicit Steps(std::string_view name) : name_(name) {}
    std::string FileName() const override { return name_; }
    // Graphics and the loading line, which stays on screen until the picture's frame.
    void StartKit() override {
      StartKitGraphics();
      SetKitTextColors(kLoadingForeground, kLoadingBackground);
      DrawKitText(kLoadingX, kLoadingY, kLoadingPage,
                  "Loading " + common::FileNameExtOf(name_) + "...");
    }
    // The kit's failures are not looked at (see the header).
    void Draw() override {
      LoadKitPicture(PictureCompanion(name_, ".PIC"), kBackgroundPage);
      LoadKitPalette(PictureCompanion(name_, ".PAL"), 0, KitPaletteBuffer());
      SetKitPalette(KitPaletteBuffer(), true);
      AnimateKit();
    }
    uint16_t Show() override {
      while (toolkit::GetKey() != toolkit::kKeyEsc) {
      }
      return kViewerDone;
    }

   private:
    std::string name_;
  };
  Steps steps(name);
  return RunViewerFrame(ViewerKind::kPicture, steps);
}

}  // namespace viewers
