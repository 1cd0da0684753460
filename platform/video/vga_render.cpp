/*
 * Turns the VGA's planes and registers into RGB pixels. Graphics go in two stages: DecodeGraphics
 * makes one value byte per pixel, then RenderGraphics maps those bytes through an RGB table built
 * on DacIndexTable. Text is drawn directly by RenderTextRows, with RenderText asking it for all
 * rows. The Vga is only read; the caller's GraphicsView carries the picture between calls, which
 * lets a partial text redraw keep the other rows.
 */
#include "platform/video/vga_render.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

namespace platform {

namespace {

static_assert(std::endian::native == std::endian::little, "pixel spreading assumes it");

// Byte i of kSpread[b] is bit 7 - i of b: the eight pixels of one plane byte.
constexpr std::array<uint64_t, 256> MakeSpread() {
  std::array<uint64_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    for (int i = 0; i < 8; ++i) {
      // For b = 81h this sets bytes 0 and 7 to 1: the leftmost and the rightmost pixel.
      if (b & (0x80 >> i)) t[b] |= uint64_t{1} << (8 * i);
    }
  }
  return t;
}
constexpr std::array<uint64_t, 256> kSpread = MakeSpread();

// The plane offset that a CRTC address unit fetches.
uint32_t UnitAddress(uint8_t crtc14, uint8_t crtc17, uint32_t unit) {
  // Units wrap at 64 K, and each return value stays within 0-FFFFh, so the callers index the
  // planes without a further check.
  unit &= 0xFFFF;
  if (crtc14 & 0x40) return (unit << 2) & 0xFFFF;
  if (!(crtc17 & 0x40)) {
    // With 17h = A3h bit 15 is the one fed back: unit 8001h becomes 10002h OR 1, cut to 0003h.
    int wrap_bit = (crtc17 & 0x20) ? 15 : 13;
    return ((unit << 1) | ((unit >> wrap_bit) & 1)) & 0xFFFF;
  }
  return unit;
}

}  // namespace

void DecodeGraphics(const Vga& vga, int width, int height, std::vector<uint8_t>& values) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  values.assign(static_cast<size_t>(width) * height, 0);
  const uint8_t* planes[4] = {vga.plane(0).data(), vga.plane(1).data(), vga.plane(2).data(),
                              vga.plane(3).data()};
  uint8_t crtc14 = vga.crtc(0x14), crtc17 = vga.crtc(0x17);
  uint32_t start = vga.start_address();
  // An offset register of 28h gives 80 units per row, in byte mode 640 pixels of 16 colours.
  uint32_t row_units = 2u * vga.crtc(0x13);
  bool colors256 = (vga.attr(0x10) & 0x40) != 0;
  // The multiplication copies the four enable bits into each of the eight pixel bytes; a factor of
  // at most 0Fh cannot carry into the next byte.
  uint64_t plane_enable = 0x0101010101010101ull * (vga.attr(0x12) & 0x0F);

  for (int y = 0; y < height; ++y) {
    uint8_t* out = &values[static_cast<size_t>(y) * width];
    uint32_t unit = start + static_cast<uint32_t>(y) * row_units;
    if (colors256) {
      for (int x = 0; x < width; x += 4, ++unit) {
        uint32_t a = UnitAddress(crtc14, crtc17, unit);
        // The second bound cuts the last group when the width is not a multiple of four.
        for (int p = 0; p < 4 && x + p < width; ++p) out[x + p] = planes[p][a];
      }
      continue;
    }
    for (int x = 0; x < width; x += 8, ++unit) {
      uint32_t a = UnitAddress(crtc14, crtc17, unit);
      // Each spread byte is 0 or 1, so a shift by the plane number puts it at bit p of its own
      // pixel without touching the neighbour.
      uint64_t eight = (kSpread[planes[0][a]] | kSpread[planes[1][a]] << 1 |
                        kSpread[planes[2][a]] << 2 | kSpread[planes[3][a]] << 3) &
                       plane_enable;
      if (x + 8 <= width) {
        // On a little-endian host the lowest byte, plane bit 7, lands first in memory and so
        // leftmost. A partial group at the row's end goes byte by byte instead, so it cannot spill
        // past the row.
        std::memcpy(out + x, &eight, 8);
      } else {
        for (int i = 0; x + i < width; ++i) out[x + i] = static_cast<uint8_t>(eight >> (8 * i));
      }
    }
  }
}

std::array<uint8_t, 256> DacIndexTable(const Vga& vga) {
  std::array<uint8_t, 256> table{};
  uint8_t mode = vga.attr(0x10), select = vga.attr(0x14), mask = vga.pixel_mask();
  for (int v = 0; v < 256; ++v) {
    int index = v;
    // Palette value 14h with select 5 gives 54h when mode bit 7 is set (select supplies bits 7-4),
    // and 14h OR 40h = 54h when it is clear (select bits 3-2 become bits 7-6). Only the low four
    // bits of v count here, so the table repeats every 16 entries.
    if (!(mode & 0x40)) {
      uint8_t p = vga.attr(v & 0x0F);
      index =
          (mode & 0x80) ? ((select & 0x0F) << 4) | (p & 0x0F) : ((select & 0x0C) << 4) | (p & 0x3F);
    }
    table[v] = static_cast<uint8_t>(index & mask);
  }
  return table;
}

void RenderGraphics(const Vga& vga, int width, int height, GraphicsView& view) {
  view.width = std::max(width, 0);
  view.height = std::max(height, 0);
  size_t count = static_cast<size_t>(view.width) * view.height;
  if (!vga.screen_on()) {
    view.rgb.assign(count, 0);
    return;
  }
  std::vector<uint8_t> values;
  DecodeGraphics(vga, view.width, view.height, values);
  std::array<uint8_t, 256> index = DacIndexTable(vga);
  std::array<uint32_t, 256> rgb{};
  // Folding index and DAC into one table leaves a single lookup per pixel.
  for (int v = 0; v < 256; ++v) rgb[v] = Vga::DacToRgb(vga.dac(index[v]));
  view.rgb.resize(count);
  for (size_t i = 0; i < count; ++i) view.rgb[i] = rgb[values[i]];
}

void RenderText(const Vga& vga, const TextView& t, int64_t now_ns, GraphicsView& view) {
  RenderTextRows(vga, t, now_ns, view, 0, INT_MAX);
}

void RenderTextRows(const Vga& vga, const TextView& t, int64_t now_ns, GraphicsView& view,
                    int first_row, int last_row) {
  int cols = std::max(t.cols, 0), rows = std::max(t.rows, 0);
  // Font slots are 32 bytes apart, so a taller cell would run into the next glyph.
  int h = std::clamp(t.cell_height, 1, 32);
  size_t pixels = static_cast<size_t>(cols * 8) * (rows * h);
  // A view of another size, or a dark screen, leaves no rows worth keeping, so the range widens to
  // the whole picture.
  if (view.width != cols * 8 || view.height != rows * h || view.rgb.size() != pixels ||
      !vga.screen_on()) {
    first_row = 0, last_row = INT_MAX;
  }
  first_row = std::max(first_row, 0);
  last_row = std::min(last_row, rows - 1);
  view.width = cols * 8;
  view.height = rows * h;
  if (first_row == 0 && last_row == rows - 1) {
    view.rgb.assign(pixels, 0);
  } else {
    view.rgb.resize(pixels);
  }
  // After a full-range request this leaves the picture black; after a partial one with too few
  // cells the old pixels stay.
  if (!vga.screen_on() || t.cells.size() < static_cast<size_t>(cols) * rows * 2) return;

  std::array<uint8_t, 256> index = DacIndexTable(vga);
  std::array<uint32_t, 16> colors{};
  for (int i = 0; i < 16; ++i) colors[i] = Vga::DacToRgb(vga.dac(index[i]));
  const ScanTiming& timing = vga.timing();
  int64_t frame = now_ns / std::max<int64_t>(1, timing.line_ns * timing.total_lines);
  // In frame 20 blinking characters are hidden (20 >> 4 is odd) while the cursor shows (20 >> 3 is
  // even).
  bool blink_shown = ((frame >> 4) & 1) == 0;
  bool cursor_shown = ((frame >> 3) & 1) == 0;
  size_t block_a = Vga::FontBlockOffset(vga.font_block(true));
  size_t block_b = Vga::FontBlockOffset(vga.font_block(false));
  auto font = vga.font_plane();

  for (int row = first_row; row <= last_row; ++row) {
    for (int col = 0; col < cols; ++col) {
      size_t at = static_cast<size_t>((row * cols + col) * 2);
      uint8_t ch = t.cells[at], attr = t.cells[at + 1];
      // Attribute 9Fh means background 1, blinking, when blink is on, and background 9 when it is
      // off.
      int bg = t.blink ? (attr >> 4) & 7 : attr >> 4;
      uint32_t fg_rgb = colors[attr & 0x0F], bg_rgb = colors[bg];
      uint32_t glyph_rgb = (t.blink && (attr & 0x80) && !blink_shown) ? bg_rgb : fg_rgb;
      const uint8_t* glyph = &font[((attr & 0x08) ? block_a : block_b) + size_t{ch} * 32];
      bool cursor_here =
          t.cursor_visible && cursor_shown && row == t.cursor_row && col == t.cursor_col;
      for (int line = 0; line < h; ++line) {
        uint8_t bits = glyph[line];
        uint32_t* out = &view.rgb[static_cast<size_t>(row * h + line) * view.width + col * 8];
        // The cursor takes fg_rgb, not glyph_rgb, so it stays visible over a character in its
        // hidden phase. A start beyond the end draws no cursor.
        if (cursor_here && line >= t.cursor_start && line <= t.cursor_end) {
          std::fill(out, out + 8, fg_rgb);
          continue;
        }
        for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80 >> x)) ? glyph_rgb : bg_rgb;
      }
    }
  }
}

}  // namespace platform
