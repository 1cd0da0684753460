#include "viewers/still_image_viewer.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "rtl/graph.h"
#include "toolkit/input.h"
#include "viewers/decode/still_image.h"
#include "viewers/file_bytes.h"
#include "viewers/graphics_mode.h"
#include "viewers/video_calls.h"
#include "viewers/view_windows.h"

namespace viewers {

namespace {

constexpr uint16_t kVideoSegment = 0xA000;
constexpr uint32_t kClearPieceBytes = 64000;

// Streams a decoder's rows into a LargeBuffer of width x height bytes, made (automatic
// placement) and cleared to colour 0 when the decoder knows the size.
class StoreSink final : public RowSink {
 public:
  explicit StoreSink(common::LargeBuffer& store) : store_(store) {}

  bool Start(uint16_t width, uint16_t height) override {
    const int64_t size = int64_t{width} * height;
    if (size > std::numeric_limits<int32_t>::max()) return false;
    store_ = common::NewLargeBuffer(static_cast<int32_t>(size), common::BufferKind::kAutomatic);
    if (store_.failed) {
      common::DisposeLargeBuffer(store_);
      return false;
    }
    const std::vector<uint8_t> zeros(kClearPieceBytes);
    for (int64_t at = 0; at < size; at += kClearPieceBytes) {
      const size_t piece = static_cast<size_t>(std::min<int64_t>(kClearPieceBytes, size - at));
      common::WriteLargeBuffer(store_, std::span(zeros).first(piece), static_cast<int32_t>(at));
    }
    width_ = width;
    return true;
  }

  void PutRow(uint16_t y, uint16_t x, std::span<const uint8_t> pixels) override {
    common::WriteLargeBuffer(store_, pixels, static_cast<int32_t>(int64_t{y} * width_ + x));
  }

 private:
  common::LargeBuffer& store_;
  uint16_t width_ = 0;
};

// Copies the part of the picture the window shows into video memory, one screen row a
// store read. Rows past the picture's last row are not drawn, so they keep what they had,
// and a picture narrower than the screen stands at its left edge.
void DrawImageWindow(const ImageWindow& window, LoadedImage& image, uint32_t screen_width,
                     uint32_t screen_height) {
  const uint32_t width = image.record.width;
  const uint32_t height = image.record.height;
  const int32_t count = static_cast<int32_t>(std::min(width, screen_width));
  int64_t offset = int64_t{window.top} * width + window.left;
  for (uint32_t row = 0; row < screen_height && window.top + int64_t{row} < height; ++row) {
    platform::FarPtr line{kVideoSegment, static_cast<uint16_t>(row * screen_width)};
    common::ReadLargeBuffer(image.pixels, line, static_cast<int32_t>(offset), count);
    offset += width;
  }
}

// The viewer loop: the picture's colours, then draw and act on a key until Esc.
void ViewImage(LoadedImage& image) {
  SetDacBlock(image.record.palette);
  const uint32_t screen_width = static_cast<uint32_t>(rtl::GetMaxX() + 1);
  const uint32_t screen_height = static_cast<uint32_t>(rtl::GetMaxY() + 1);
  ImageWindow window;
  uint16_t key = 0;
  do {
    DrawImageWindow(window, image, screen_width, screen_height);
    key = toolkit::GetKey();
    MoveImageWindow(key, image.record.width, image.record.height, screen_width, screen_height,
                    window);
  } while (key != toolkit::kKeyEsc);
}

}  // namespace

void LoadImage(std::string_view name, LoadedImage& image) {
  std::vector<uint8_t> file;
  const uint16_t open_error = ReadFileQuietly(name, std::numeric_limits<uint32_t>::max(), file);
  if (open_error != 0) {
    image.record = {};
    image.record.error = static_cast<ImageError>(open_error);
    return;
  }
  StoreSink sink(image.pixels);
  image.record = DecodeStillImage(file, sink);
  if (image.record.error != ImageError::kNone) common::DisposeLargeBuffer(image.pixels);
}

uint16_t ShowStillImage(std::string_view name) {
  class Steps final : public ViewerSteps {
   public:
    explicit Steps(std::string_view name) : name_(name) {}
    std::string FileName() const override { return name_; }
    uint16_t Load() override {
      LoadImage(name_, image_);
      return image_.record.error == ImageError::kNone ? kViewerDone : kViewerLoadError;
    }
    uint16_t Show() override {
      ViewImage(image_);
      return kViewerDone;
    }
    void Free() override { common::DisposeLargeBuffer(image_.pixels); }

   private:
    std::string name_;
    LoadedImage image_;
  };
  Steps steps(name);
  return RunViewerFrame(ViewerKind::kStillImage, steps);
}

}  // namespace viewers
