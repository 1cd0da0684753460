#include "viewers/bit_page_viewer.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "common/large_buffer.h"
#include "rtl/system_files.h"
#include "toolkit/input.h"
#include "viewers/decode/bit_page.h"
#include "viewers/graphics_mode.h"
#include "viewers/view_windows.h"

namespace viewers {

namespace {

constexpr uint16_t kVideoSegment = 0xA000;

// Each screen row gets 80 bytes of its page row from the window's column on. With the map
// mask at all four planes (the mode's state after the mode set) a set bit shows colour 15
// and a clear bit colour 0. The screen is not cleared first: rows the page does not reach
// keep what they showed.
void DrawBitPage(common::LargeBuffer& store, int32_t last_row, const BitPageWindow& window) {
  const int rows = BitPageRowsDrawn(last_row, window);
  for (int r = 0; r < rows; ++r) {
    const int64_t offset = (int64_t{window.top} + r) * kBitPageRowBytes + window.column;
    platform::FarPtr line{kVideoSegment, static_cast<uint16_t>(r * kBitPageScreenBytes)};
    common::ReadLargeBuffer(store, line, static_cast<int32_t>(offset), kBitPageScreenBytes);
  }
}

}  // namespace

uint16_t ViewBitPage(std::string_view name) {
  class Steps final : public ViewerSteps {
   public:
    explicit Steps(std::string_view name) : name_(name) {}
    std::string FileName() const override { return name_; }
    // The whole file into a store of its size; the file is opened under the run time's I/O
    // checking, so one that cannot be opened or read stops the program.
    uint16_t Load() override {
      rtl::File file(name_);
      file.Reset();
      file_size_ = file.FileSize();
      const int32_t size =
          static_cast<int32_t>(std::min<uint32_t>(file_size_, std::numeric_limits<int32_t>::max()));
      store_ = common::NewLargeBuffer(size, common::BufferKind::kAutomatic);
      if (store_.failed) {
        file.Close();
        return kViewerLoadError;
      }
      common::LoadLargeBuffer(store_, file, 0, size);
      file.Close();
      return kViewerDone;
    }
    uint16_t Show() override {
      const int32_t last_row = BitPageLastRow(file_size_);
      BitPageWindow window;
      uint16_t key = 0;
      do {
        DrawBitPage(store_, last_row, window);
        key = toolkit::GetKey();
        MoveBitPageWindow(key, last_row, window);
      } while (key != toolkit::kKeyEsc);
      return kViewerDone;
    }
    void Free() override { common::DisposeLargeBuffer(store_); }

   private:
    std::string name_;
    uint32_t file_size_ = 0;
    common::LargeBuffer store_;
  };
  Steps steps(name);
  return RunViewerFrame(ViewerKind::kBitPage, steps);
}

}  // namespace viewers
