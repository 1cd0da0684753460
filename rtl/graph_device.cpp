// Pixel access of the graph library through the VGA, as a driver does it on real hardware.
//
// 256-colour linear modes: pixel (x, y) is the byte at A000h:(y x width + x).
//
// 16-colour planar modes: pixel (x, y) is bit 7 - (x mod 8) of byte y x row bytes + x / 8
// in each of the four planes. Writes go through the graphics controller:
//   GC 00h set/reset = the colour, GC 01h enable set/reset = 0Fh (every plane takes its
//   bit of the colour instead of the CPU byte), GC 03h = 0 (no rotate, replace),
//   GC 05h = 0 (write mode 0), GC 08h bit mask = the pixels to change;
// a read first loads the latches, so the bits outside the mask keep their planes' values.
// Reads select one plane at a time with GC 04h (read map) in read mode 0.
#include <algorithm>

#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "rtl/graph_internal.h"

namespace rtl::graph_detail {

namespace {

constexpr uint32_t kVideoBase = 0xA0000;
constexpr uint16_t kSeqIndex = 0x3C4;
constexpr uint16_t kGcIndex = 0x3CE;

void Gc(uint8_t index, uint8_t value) {
  platform::Pc().Out16(kGcIndex, static_cast<uint16_t>(value << 8 | index));
}
void Seq(uint8_t index, uint8_t value) {
  platform::Pc().Out16(kSeqIndex, static_cast<uint16_t>(value << 8 | index));
}

int RowBytes(const DriverMode& m) {
  return m.model == MemoryModel::kPlanar16 ? m.width / 8 : m.width;
}

// Planar: the bits of byte column `col` that x1..x2 cover.
uint8_t EdgeMask(int col, int x1, int x2) {
  int first = std::max(x1, col * 8) - col * 8;
  int last = std::min(x2, col * 8 + 7) - col * 8;
  return static_cast<uint8_t>((0xFF >> first) & (0xFF << (7 - last)));
}

}  // namespace

Painter::Painter(uint8_t color)
    : color_(color),
      planar_(Graph().screen.model == MemoryModel::kPlanar16),
      row_bytes_(RowBytes(Graph().screen)) {
  if (!planar_) return;
  Seq(0x02, 0x0F);
  Gc(0x00, color_ & 0x0F);
  Gc(0x01, 0x0F);
  Gc(0x03, 0x00);
  Gc(0x05, 0x00);
}

Painter::~Painter() {
  if (!planar_) return;
  Gc(0x00, 0x00);
  Gc(0x01, 0x00);
  Gc(0x08, 0xFF);
}

void Painter::SetColor(uint8_t color) {
  if (color == color_) return;
  color_ = color;
  if (planar_) Gc(0x00, color_ & 0x0F);
}

void Painter::Plot(int x, int y) {
  platform::Memory& mem = platform::Pc().memory();
  if (!planar_) {
    mem.Write8(kVideoBase + static_cast<uint32_t>(y * row_bytes_ + x), color_);
    return;
  }
  uint32_t at = kVideoBase + static_cast<uint32_t>(y * row_bytes_ + x / 8);
  Gc(0x08, static_cast<uint8_t>(0x80 >> (x & 7)));
  mem.Read8(at);  // loads the latches
  mem.Write8(at, 0xFF);
}

void Painter::Span(int y, int x1, int x2, uint8_t bits) {
  if (x1 > x2 || bits == 0) return;
  platform::Memory& mem = platform::Pc().memory();
  uint32_t row = kVideoBase + static_cast<uint32_t>(y * row_bytes_);
  if (!planar_) {
    for (int x = x1; x <= x2; ++x) {
      if (bits & (0x80 >> (x & 7))) mem.Write8(row + static_cast<uint32_t>(x), color_);
    }
    return;
  }
  uint8_t mask_in_force = 0;
  bool mask_set = false;
  for (int col = x1 / 8; col <= x2 / 8; ++col) {
    uint8_t mask = static_cast<uint8_t>(EdgeMask(col, x1, x2) & bits);
    if (mask == 0) continue;
    if (!mask_set || mask != mask_in_force) {
      Gc(0x08, mask);
      mask_in_force = mask;
      mask_set = true;
    }
    uint32_t at = row + static_cast<uint32_t>(col);
    mem.Read8(at);
    mem.Write8(at, 0xFF);
  }
}

void Painter::PatternSpan(int y, int x1, int x2, uint8_t bits, uint8_t back) {
  uint8_t front = color_;
  if (bits != 0xFF) {
    SetColor(back);
    Span(y, x1, x2, static_cast<uint8_t>(~bits));
    SetColor(front);
  }
  Span(y, x1, x2, bits);
}

uint8_t ReadPixel(int x, int y) {
  uint8_t value = 0;
  ReadSpan(y, x, x, std::span<uint8_t>(&value, 1));
  return value;
}

void ReadSpan(int y, int x1, int x2, std::span<uint8_t> out) {
  const DriverMode& m = Graph().screen;
  platform::Memory& mem = platform::Pc().memory();
  uint32_t row = kVideoBase + static_cast<uint32_t>(y * RowBytes(m));
  if (m.model == MemoryModel::kLinear256) {
    for (int x = x1; x <= x2; ++x) out[static_cast<size_t>(x - x1)] = mem.Read8(row + x);
    return;
  }
  std::fill(out.begin(), out.end(), 0);
  for (int plane = 0; plane < 4; ++plane) {
    Gc(0x04, static_cast<uint8_t>(plane));
    for (int col = x1 / 8; col <= x2 / 8; ++col) {
      uint8_t bits = mem.Read8(row + static_cast<uint32_t>(col));
      for (int x = std::max(x1, col * 8); x <= std::min(x2, col * 8 + 7); ++x) {
        if (bits & (0x80 >> (x & 7))) out[static_cast<size_t>(x - x1)] |= 1 << plane;
      }
    }
  }
  Gc(0x04, 0x00);
}

}  // namespace rtl::graph_detail
