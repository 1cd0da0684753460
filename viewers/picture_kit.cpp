#include "viewers/picture_kit.h"

#include <array>
#include <vector>

#include "common/large_buffer.h"
#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "rtl/system.h"
#include "toolkit/screen.h"
#include "viewers/decode/pic_pal.h"
#include "viewers/file_bytes.h"

namespace viewers {

namespace {

using platform::Hi;
using platform::Lo;
using platform::Pc;
using platform::Regs;
using platform::SetHi;
using platform::SetLo;

constexpr uint32_t kVideoLinear = 0xA0000;
constexpr uint16_t kSeqIndex = 0x3C4;
constexpr uint16_t kSeqData = 0x3C5;
constexpr uint16_t kCrtcIndex = 0x3D4;
constexpr uint16_t kCrtcData = 0x3D5;
constexpr uint16_t kDacReadIndex = 0x3C7;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint8_t kSeqMapMask = 0x02;
constexpr uint8_t kSeqMemoryMode = 0x04;
constexpr int kRowBytes = kKitScreenWidth / 4;
constexpr int kGlyphSize = 8;

struct PictureKitRun {
  bool started = false;
  KitPageStore store = KitPageStore::kNone;
  uint16_t ems_handle = 0;
  uint32_t heap_mark = 0;
  platform::FarPtr heap_block;  // as the heap gave it
  uint32_t page_linear = 0;     // the background page: the frame, or the block's paragraph
  int visible_page = 1;
  uint8_t foreground = 15;
  uint8_t background = 0;
  Palette palette_buffer{};
  Palette palette{};  // the palette in force
  bool palette_pending = false;
  KitError error = KitError::kNone;
};

PictureKitRun& Kit() {
  return platform::RunState<PictureKitRun>();
}

void Fail(KitError error) {
  Kit().error = error;
}

uint8_t Ems(Regs& r, uint8_t function) {
  SetHi(r.ax, function);
  Pc().Int(0x67, r);
  return Hi(r.ax);
}

// Four pages under one handle, their frame segment in page_linear; false when the manager
// is absent, has 3 free pages or fewer, or refuses.
bool ReserveEmsPage(PictureKitRun& kit) {
  if (!common::EmsPresent()) return false;
  Regs r;
  if (Ems(r, 0x42) != 0 || r.bx <= 3) return false;
  r = {};
  r.bx = kKitEmsPages;
  if (Ems(r, 0x43) != 0) return false;
  uint16_t handle = r.dx;
  r = {};
  if (Ems(r, 0x41) != 0) {
    common::ReleaseEmsHandle(handle);
    return false;
  }
  kit.store = KitPageStore::kEms;
  kit.ems_handle = handle;
  kit.page_linear = uint32_t{r.bx} << 4;
  return true;
}

bool ReserveHeapPage(PictureKitRun& kit) {
  kit.heap_mark = rtl::MarkHeap();
  kit.heap_block = common::SafeGetMem(kKitHeapPageBytes);
  if (kit.heap_block.IsNull()) return false;
  kit.store = KitPageStore::kHeap;
  kit.page_linear = (kit.heap_block.Linear() + 15) & ~uint32_t{15};
  return true;
}

// The background page's four logical pages into the whole frame. Other users of expanded
// memory map the frame as they please, so this runs before every access.
void MapBackground(const PictureKitRun& kit) {
  if (kit.store != KitPageStore::kEms) return;
  for (uint8_t p = 0; p < kKitEmsPages; ++p) {
    Regs r;
    SetLo(r.ax, p);
    r.bx = p;
    r.dx = kit.ems_handle;
    Ems(r, 0x44);
  }
}

bool ValidPage(const PictureKitRun& kit, int page) {
  if (page >= 0 && page < kKitVideoPages) return true;
  return page == kBackgroundPage && kit.store != KitPageStore::kNone;
}

// Linear address of plane p of a page; for a video page the plane is also selected for
// writes (map mask). The background page must be mapped first (MapBackground).
uint32_t OpenPlane(const PictureKitRun& kit, int page, int p) {
  if (page == kBackgroundPage) {
    return kit.page_linear + uint32_t(p) * kKitPlaneBytes;
  }
  Pc().Out8(kSeqIndex, kSeqMapMask);
  Pc().Out8(kSeqData, static_cast<uint8_t>(1 << p));
  return kVideoLinear + uint32_t(page) * kKitPlaneBytes;
}

// A whole page in the kit's layout (four planes of 16000 bytes).
void WritePage(const PictureKitRun& kit, int page, std::span<const uint8_t> planes) {
  if (page == kBackgroundPage) MapBackground(kit);
  for (int p = 0; p < 4; ++p) {
    Pc().memory().WriteBlock(OpenPlane(kit, page, p),
                             planes.subspan(p * kKitPlaneBytes, kKitPlaneBytes));
  }
}

void ReadBackground(const PictureKitRun& kit, std::vector<uint8_t>& planes) {
  planes.resize(kKitPageBytes);
  MapBackground(kit);
  Pc().memory().ReadBlock(kit.page_linear, planes);
}

// Puts a w x h block of pixels (rows top down) with its top-left corner at (x, y), clipped
// to the screen, one plane at a time.
void PutBlock(const PictureKitRun& kit, int page, int x, int y, int w, int h,
              std::span<const uint8_t> pixels) {
  if (page == kBackgroundPage) MapBackground(kit);
  platform::Memory& mem = Pc().memory();
  for (int p = 0; p < 4; ++p) {
    uint32_t plane = OpenPlane(kit, page, p);
    for (int row = 0; row < h; ++row) {
      int sy = y + row;
      if (sy < 0 || sy >= kKitScreenHeight) continue;
      for (int col = 0; col < w; ++col) {
        int sx = x + col;
        if (sx < 0 || sx >= kKitScreenWidth || (sx & 3) != p) continue;
        mem.Write8(plane + uint32_t(sy * kRowBytes + sx / 4), pixels[size_t(row) * w + col]);
      }
    }
  }
}

void LoadDac(const Palette& palette) {
  Pc().Out8(kDacWriteIndex, 0);
  for (const Rgb& c : palette) {
    Pc().Out8(kDacData, c.red);
    Pc().Out8(kDacData, c.green);
    Pc().Out8(kDacData, c.blue);
  }
}

Palette ReadDac() {
  Palette palette;
  Pc().Out8(kDacReadIndex, 0);
  for (Rgb& c : palette) {
    c.red = Pc().In8(kDacData);
    c.green = Pc().In8(kDacData);
    c.blue = Pc().In8(kDacData);
  }
  return palette;
}

void ShowVideoPage(PictureKitRun& kit, int page) {
  uint16_t start = static_cast<uint16_t>(page * kKitPlaneBytes);
  Pc().Out8(kCrtcIndex, 0x0C);
  Pc().Out8(kCrtcData, Hi(start));
  Pc().Out8(kCrtcIndex, 0x0D);
  Pc().Out8(kCrtcData, Lo(start));
  kit.visible_page = page;
}

// The 8 bytes of a character of the video BIOS's 8 x 8 font: its lower half through int 10h
// AX = 1130h BH = 3, the upper half through BH = 4.
std::array<uint8_t, kGlyphSize> Glyph(uint8_t ch) {
  Regs r;
  r.ax = 0x1130;
  SetHi(r.bx, ch < 0x80 ? 3 : 4);
  Pc().Int(0x10, r);
  uint32_t table = (uint32_t{r.es} << 4) + r.bp;
  std::array<uint8_t, kGlyphSize> rows;
  Pc().memory().ReadBlock(table + uint32_t(ch & 0x7F) * kGlyphSize, rows);
  return rows;
}

}  // namespace

void StartPictureKit() {
  PictureKitRun& kit = Kit();
  if (kit.started) return;
  kit.started = true;
  if (!toolkit::IsVga()) {
    Fail(KitError::kNoVga);
    return;
  }
  if (!ReserveEmsPage(kit) && !ReserveHeapPage(kit)) {
    Fail(KitError::kNoMemory);
    return;
  }
  WritePage(kit, kBackgroundPage, std::vector<uint8_t>(kKitPageBytes));
}

void ReleasePictureKit() {
  PictureKitRun& kit = Kit();
  switch (kit.store) {
    case KitPageStore::kEms:
      common::ReleaseEmsHandle(kit.ems_handle);
      break;
    case KitPageStore::kHeap:
      // The block itself first, since a first fit may have put it below the mark.
      common::SafeFreeMem(kit.heap_block);
      rtl::ReleaseHeap(kit.heap_mark);
      break;
    case KitPageStore::kNone:
      break;
  }
  kit.store = KitPageStore::kNone;
  kit.page_linear = 0;
}

void StartKitGraphics() {
  PictureKitRun& kit = Kit();
  Regs r;
  r.ax = 0x0013;
  Pc().Int(0x10, r);
  // Chain-4 off (planar, sequential), CRTC from doubleword to byte addressing.
  Pc().Out8(kSeqIndex, kSeqMemoryMode);
  Pc().Out8(kSeqData, 0x06);
  Pc().Out8(kCrtcIndex, 0x14);
  Pc().Out8(kCrtcData, 0x00);
  Pc().Out8(kCrtcIndex, 0x17);
  Pc().Out8(kCrtcData, 0xE3);
  Pc().Out8(kSeqIndex, kSeqMapMask);
  Pc().Out8(kSeqData, 0x0F);
  Pc().memory().Fill(kVideoLinear, 0, 0x10000);
  ShowVideoPage(kit, 1);
  kit.palette = ReadDac();
  kit.palette_buffer = kit.palette;
  kit.palette_pending = false;
}

void SetKitTextColors(uint8_t foreground, uint8_t background) {
  Kit().foreground = foreground;
  Kit().background = background;
}

void DrawKitText(int x, int y, int page, std::string_view text) {
  PictureKitRun& kit = Kit();
  if (!ValidPage(kit, page)) return Fail(KitError::kNoPage);
  if (text.empty()) return;
  int w = static_cast<int>(text.size()) * kGlyphSize;
  std::vector<uint8_t> pixels(size_t(w) * kGlyphSize);
  for (size_t i = 0; i < text.size(); ++i) {
    std::array<uint8_t, kGlyphSize> glyph = Glyph(static_cast<uint8_t>(text[i]));
    for (int row = 0; row < kGlyphSize; ++row) {
      for (int bit = 0; bit < kGlyphSize; ++bit) {
        bool set = (glyph[row] & (0x80 >> bit)) != 0;
        pixels[size_t(row) * w + i * kGlyphSize + bit] = set ? kit.foreground : kit.background;
      }
    }
  }
  PutBlock(kit, page, x, y, w, kGlyphSize, pixels);
}

void LoadKitPicture(std::string_view name, int page) {
  PictureKitRun& kit = Kit();
  if (!ValidPage(kit, page)) return Fail(KitError::kNoPage);
  std::vector<uint8_t> file;
  // One byte more than a PIC file has, so that a longer file is seen to be longer.
  if (ReadFileQuietly(name, kPicFileBytes + 1, file) != 0) return Fail(KitError::kFileError);
  if (!IsPicFile(file)) return Fail(KitError::kBadPicture);
  // A PIC file's planes are laid out as a page of the kit.
  WritePage(kit, page, std::span<const uint8_t>(file).subspan(kPicSignatureBytes));
}

uint16_t LoadKitPalette(std::string_view name, uint8_t first, Palette& palette) {
  std::vector<uint8_t> file;
  if (ReadFileQuietly(name, 3 * 256 + 1, file) != 0) {
    Fail(KitError::kFileError);
    return 0;
  }
  PalRecord pal = DecodePal(file);
  if (pal.error != ImageError::kNone) {
    Fail(KitError::kBadPalette);
    return 0;
  }
  for (size_t i = 0; i < pal.count && first + i < palette.size(); ++i) {
    palette[first + i] = pal.colours[i];
  }
  return pal.count;
}

void SetKitPalette(const Palette& palette, bool update) {
  PictureKitRun& kit = Kit();
  kit.palette = palette;
  kit.palette_pending = !update;
  if (update) LoadDac(kit.palette);
}

void AnimateKit() {
  PictureKitRun& kit = Kit();
  if (!ValidPage(kit, kBackgroundPage)) return Fail(KitError::kNoPage);
  std::vector<uint8_t> planes;
  ReadBackground(kit, planes);
  int target = 1 - kit.visible_page;
  WritePage(kit, target, planes);
  ShowVideoPage(kit, target);
  if (kit.palette_pending) {
    LoadDac(kit.palette);
    kit.palette_pending = false;
  }
}

Palette& KitPaletteBuffer() {
  return Kit().palette_buffer;
}

KitError PictureKitError() {
  return Kit().error;
}

KitPageStore KitBackgroundStore() {
  return Kit().store;
}

int KitVisiblePage() {
  return Kit().visible_page;
}

}  // namespace viewers
