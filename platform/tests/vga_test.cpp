// VGA graphics as programs use it: planar memory through the sequencer and graphics
// controller (the viewers' plane-at-a-time copies, latch copies, set/reset), mode 13h
// chained and unchained with page flipping, the DAC through ports and int 10h, mode sets,
// and the picture the renderer and the in-process snapshot make of it all.
#include "platform/video/vga.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/bios/bios_video.h"
#include "platform/bios/rom_fonts.h"
#include "platform/machine/machine.h"
#include "platform/video/snapshot.h"
#include "platform/video/vga_modes.h"
#include "platform/video/video_output.h"

namespace platform {
namespace {

constexpr uint32_t kA000 = 0xA0000;

std::unique_ptr<Machine> MakeMachine(const std::string& settings = "") {
  MachineProfile profile;
  std::string error;
  EXPECT_TRUE(ParseMachineProfile(settings, profile, error)) << error;
  return std::make_unique<Machine>(profile, ClockMode::kVirtual);
}

Regs Int10(Machine& m, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
           uint16_t es = 0) {
  Regs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  r.es = es;
  m.Int(0x10, r);
  return r;
}

void Seq(Machine& m, uint8_t index, uint8_t v) {
  m.Out8(0x3C4, index);
  m.Out8(0x3C5, v);
}
void Gc(Machine& m, uint8_t index, uint8_t v) {
  m.Out8(0x3CE, index);
  m.Out8(0x3CF, v);
}
void Crtc(Machine& m, uint8_t index, uint8_t v) {
  m.Out8(0x3D4, index);
  m.Out8(0x3D5, v);
}

GraphicsView Render(Machine& m) {
  GraphicsView view;
  m.video_output()->Render(view);
  return view;
}

uint32_t Pixel(const GraphicsView& v, int x, int y) {
  return v.rgb[static_cast<size_t>(y) * v.width + x];
}

// 6-bit DAC components as the monitor shows them.
uint32_t Rgb6(int r, int g, int b) {
  auto up = [](int v) { return static_cast<uint32_t>((v << 2) | (v >> 4)); };
  return up(r) << 16 | up(g) << 8 | up(b);
}

// --- planar modes -----------------------------------------------------------------------

TEST(VgaPlanar, PlaneAtATimeCopiesBuildTheColours) {
  auto m = MakeMachine();
  Int10(*m, 0x0012);
  // Pixel x of row 0 gets colour x (0-15) through four one-plane copies, as the screen-image
  // viewer loads its blocks: plane p holds bit p of every colour.
  for (int p = 0; p < 4; ++p) {
    Seq(*m, 0x02, static_cast<uint8_t>(1 << p));
    for (int byte = 0; byte < 2; ++byte) {
      uint8_t bits = 0;
      for (int i = 0; i < 8; ++i) {
        if (((byte * 8 + i) >> p) & 1) bits |= static_cast<uint8_t>(0x80 >> i);
      }
      m->memory().Write8(kA000 + byte, bits);
    }
  }
  IndexedPicture pic;
  ASSERT_TRUE(SnapshotIndexed(*m, pic));
  ASSERT_EQ(pic.width, 640);
  ASSERT_EQ(pic.height, 480);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(pic.colors[x], x) << x;
  EXPECT_EQ(pic.colors[16], 0);
  EXPECT_EQ(pic.colors[640], 0) << "row 1 untouched";

  GraphicsView view = Render(*m);
  ASSERT_EQ(view.width, 640);
  EXPECT_EQ(Pixel(view, 1, 0), 0x0000AAu);   // blue
  EXPECT_EQ(Pixel(view, 6, 0), 0xAA5500u);   // brown: palette 14h
  EXPECT_EQ(Pixel(view, 9, 0), 0x5555FFu);   // light blue: palette 39h
  EXPECT_EQ(Pixel(view, 15, 0), 0xFFFFFFu);  // white
  for (int x = 0; x < 16; ++x) EXPECT_EQ(pic.Rgb(x, 0), Pixel(view, x, 0)) << x;
}

TEST(VgaPlanar, AllPlanesAtOnceShowColour15And0) {
  auto m = MakeMachine();
  Int10(*m, 0x0012);
  // The one-bit page viewer: map mask 0Fh (the mode set's), one byte per eight pixels.
  m->memory().Write8(kA000 + 80 * 3 + 1, 0xA5);
  GraphicsView view = Render(*m);
  const int expect[8] = {1, 0, 1, 0, 0, 1, 0, 1};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(Pixel(view, 8 + i, 3), expect[i] ? 0xFFFFFFu : 0x000000u) << i;
  }
}

TEST(VgaPlanar, WriteModesLatchesAndReadMaps) {
  auto m = MakeMachine();
  Int10(*m, 0x0012);
  Vga& vga = m->Get<Vga>();
  auto planes_at = [&](uint32_t off) {
    std::vector<int> v;
    for (int p = 0; p < 4; ++p) v.push_back(vga.plane(p)[off]);
    return v;
  };
  // Distinct bytes in each plane at offset 0.
  for (int p = 0; p < 4; ++p) {
    Seq(*m, 0x02, static_cast<uint8_t>(1 << p));
    m->memory().Write8(kA000, static_cast<uint8_t>(0x11 * (p + 1)));
  }
  Seq(*m, 0x02, 0x0F);
  for (int p = 0; p < 4; ++p) {
    Gc(*m, 0x04, static_cast<uint8_t>(p));
    EXPECT_EQ(m->memory().Read8(kA000), 0x11 * (p + 1)) << "read map " << p;
  }

  // Write mode 1: one read fills the latches, one write stores all four planes.
  Gc(*m, 0x05, 0x01);
  m->memory().Write8(kA000 + 100, m->memory().Read8(kA000));
  EXPECT_EQ(planes_at(100), (std::vector<int>{0x11, 0x22, 0x33, 0x44}));
  // ... into the planes the map mask enables only.
  Seq(*m, 0x02, 0x05);
  m->memory().Read8(kA000 + 100);
  m->memory().Write8(kA000 + 200, 0x00);
  EXPECT_EQ(planes_at(200), (std::vector<int>{0x11, 0, 0x33, 0}));
  Seq(*m, 0x02, 0x0F);

  // Write mode 0 with set/reset on every plane and a bit mask: colour 5 in the low nibble,
  // the high nibble from the latches.
  Gc(*m, 0x05, 0x00);
  Gc(*m, 0x00, 0x05);
  Gc(*m, 0x01, 0x0F);
  Gc(*m, 0x08, 0x0F);
  m->memory().Read8(kA000);
  m->memory().Write8(kA000, 0x00);
  EXPECT_EQ(planes_at(0), (std::vector<int>{0x1F, 0x20, 0x3F, 0x40}));
  Gc(*m, 0x01, 0x00);
  Gc(*m, 0x08, 0xFF);

  // XOR with the latches, data rotated right by 4.
  Gc(*m, 0x03, 0x18 | 0x04);
  m->memory().Read8(kA000 + 100);
  m->memory().Write8(kA000 + 100, 0x0F);
  EXPECT_EQ(planes_at(100), (std::vector<int>{0xE1, 0xD2, 0xC3, 0xB4}));
  Gc(*m, 0x03, 0x00);

  // Write mode 2: bit p of the byte fills plane p, through the bit mask.
  Gc(*m, 0x05, 0x02);
  Gc(*m, 0x08, 0x81);
  m->memory().Read8(kA000 + 300);
  m->memory().Write8(kA000 + 300, 0x09);
  EXPECT_EQ(planes_at(300), (std::vector<int>{0x81, 0, 0, 0x81}));

  // Write mode 3: set/reset colour through bit mask AND the byte.
  Gc(*m, 0x05, 0x03);
  Gc(*m, 0x08, 0xFF);
  Gc(*m, 0x00, 0x06);
  m->memory().Read8(kA000 + 300);
  m->memory().Write8(kA000 + 300, 0x3C);
  EXPECT_EQ(planes_at(300), (std::vector<int>{0x81, 0x3C, 0x3C, 0x81}));

  // Read mode 1: bits where every plane matches colour 9 (planes 0 and 3 set).
  Gc(*m, 0x05, 0x08);
  Gc(*m, 0x02, 0x09);
  Gc(*m, 0x07, 0x0F);
  EXPECT_EQ(m->memory().Read8(kA000 + 300), 0x81);
  Gc(*m, 0x07, 0x00);  // nothing compared: every bit matches
  EXPECT_EQ(m->memory().Read8(kA000 + 300), 0xFF);
}

TEST(VgaPlanar, ModesLayTheirRowsOutByTheOffsetRegister) {
  struct Row {
    uint8_t mode;
    int width, height, row_bytes;
  } rows[] = {
      {0x0D, 320, 200, 40}, {0x0E, 640, 200, 80}, {0x10, 640, 350, 80}, {0x12, 640, 480, 80}};
  for (const Row& r : rows) {
    auto m = MakeMachine();
    Int10(*m, r.mode);
    m->memory().Write8(kA000 + r.row_bytes * (r.height - 1), 0x80);  // first pixel, last row
    IndexedPicture pic;
    ASSERT_TRUE(SnapshotIndexed(*m, pic)) << int(r.mode);
    EXPECT_EQ(m->memory().Read16(kBdaBase + 0x4C), r.row_bytes * r.height) << int(r.mode);
    EXPECT_EQ(pic.width, r.width);
    EXPECT_EQ(pic.height, r.height);
    EXPECT_EQ(pic.colors[static_cast<size_t>(r.height - 1) * r.width], 15) << int(r.mode);
    EXPECT_EQ(pic.colors[static_cast<size_t>(r.height - 2) * r.width], 0) << int(r.mode);
  }
}

TEST(VgaPlanar, PaletteRegistersAndDacAsTheScreenImageViewerSetsThem) {
  auto m = MakeMachine();
  Int10(*m, 0x0012);
  m->memory().Write8(kA000, 0x80);  // pixel 0 colour 15
  // Palette register 15 := 20h, then DAC 20h := (10, 20, 30).
  Int10(*m, 0x1000, Word(0x20, 15));
  Int10(*m, 0x1010, 0x20, Word(20, 30), Word(10, 0));
  EXPECT_EQ(Pixel(Render(*m), 0, 0), Rgb6(10, 20, 30));

  // Mode 0Dh's palette reaches the bright colours through DAC 10h-17h.
  Int10(*m, 0x000D);
  m->memory().Write8(kA000, 0x80);
  Seq(*m, 0x02, 0x06);  // planes 1 and 2 off: colour 9
  m->memory().Write8(kA000, 0x00);
  EXPECT_EQ(Pixel(Render(*m), 0, 0), Rgb6(21, 21, 63));
}

// --- mode 13h ---------------------------------------------------------------------------

TEST(Vga13h, ChainedMemoryIsLinearAndSpreadOverThePlanes) {
  auto m = MakeMachine();
  Int10(*m, 0x0013);
  for (uint32_t a : {0u, 1u, 2u, 3u, 321u, 63999u}) {
    m->memory().Write8(kA000 + a, static_cast<uint8_t>(a * 7 + 1));
  }
  Vga& vga = m->Get<Vga>();
  EXPECT_EQ(vga.plane(1)[320], uint8_t(321 * 7 + 1)) << "offset A: plane A AND 3 at A AND FFFCh";
  IndexedPicture pic;
  ASSERT_TRUE(SnapshotIndexed(*m, pic));
  ASSERT_EQ(pic.width, 320);
  ASSERT_EQ(pic.height, 200);
  for (uint32_t a : {0u, 1u, 2u, 3u, 321u, 63999u}) {
    EXPECT_EQ(pic.colors[a], uint8_t(a * 7 + 1)) << a;
    EXPECT_EQ(m->memory().Read8(kA000 + a), uint8_t(a * 7 + 1)) << a;
  }
  EXPECT_EQ(pic.colors[4], 0);
}

TEST(Vga13h, DefaultPaletteIsTheVgaOne) {
  struct Row {
    int index;
    int r, g, b;
  } rows[] = {{0, 0, 0, 0},      {1, 0, 0, 42},    {6, 42, 21, 0},   {15, 63, 63, 63},
              {16, 0, 0, 0},     {23, 24, 24, 24}, {31, 63, 63, 63}, {32, 0, 0, 63},
              {36, 63, 0, 63},   {40, 63, 0, 0},   {44, 63, 63, 0},  {48, 0, 63, 0},
              {55, 0, 16, 63},   {56, 31, 31, 63}, {104, 0, 0, 28},  {176, 0, 0, 16},
              {247, 11, 12, 16}, {248, 0, 0, 0}};
  auto m = MakeMachine();
  Int10(*m, 0x0013);
  for (const Row& r : rows) {
    m->memory().Write8(kA000 + static_cast<uint32_t>(r.index), static_cast<uint8_t>(r.index));
  }
  GraphicsView view = Render(*m);
  for (const Row& r : rows) {
    EXPECT_EQ(Pixel(view, r.index % 320, r.index / 320), Rgb6(r.r, r.g, r.b)) << r.index;
  }
}

TEST(Vga13h, UnchainedPagesShowThroughTheStartAddress) {
  auto m = MakeMachine();
  Int10(*m, 0x0013);
  Seq(*m, 0x04, 0x06);
  Crtc(*m, 0x14, 0x00);
  Crtc(*m, 0x17, 0xE3);
  Seq(*m, 0x02, 0x0F);
  for (uint32_t a = 0; a < 0x10000; ++a) m->memory().Write8(kA000 + a, 0);

  // Pixel (x, y) of the page at 16000: plane x AND 3, offset 16000 + y * 80 + x / 4.
  auto put = [&](int page, int x, int y, uint8_t colour) {
    Seq(*m, 0x02, static_cast<uint8_t>(1 << (x & 3)));
    m->memory().Write8(kA000 + static_cast<uint32_t>(page * 16000 + y * 80 + x / 4), colour);
  };
  put(1, 5, 7, 40);
  put(1, 6, 7, 41);
  put(0, 5, 7, 12);
  Seq(*m, 0x02, 0x0F);

  IndexedPicture pic;
  ASSERT_TRUE(SnapshotIndexed(*m, pic));
  EXPECT_EQ(pic.colors[7 * 320 + 5], 12) << "page 0 shows";
  EXPECT_EQ(pic.colors[7 * 320 + 6], 0);

  Crtc(*m, 0x0C, 16000 >> 8);
  Crtc(*m, 0x0D, 16000 & 0xFF);
  ASSERT_TRUE(SnapshotIndexed(*m, pic));
  EXPECT_EQ(pic.colors[7 * 320 + 5], 40) << "page 1 shows";
  EXPECT_EQ(pic.colors[7 * 320 + 6], 41);
  GraphicsView view = Render(*m);
  EXPECT_EQ(Pixel(view, 5, 7), Rgb6(63, 0, 0));

  // Reads pick the plane through GC 04h.
  Gc(*m, 0x04, 1);
  EXPECT_EQ(m->memory().Read8(kA000 + 16000 + 7 * 80 + 1), 40);
  Gc(*m, 0x04, 2);
  EXPECT_EQ(m->memory().Read8(kA000 + 16000 + 7 * 80 + 1), 41);
}

// --- mode sets --------------------------------------------------------------------------

TEST(VgaModeSet, ClearsThePlanesAndTheTextScreenUnlessBit7IsSet) {
  auto m = MakeMachine();
  m->memory().Write16(0xB8000, 0x1E41);
  Int10(*m, 0x0013);
  EXPECT_EQ(m->memory().Read16(0xB8000), 0) << "the text screen shares the planes";
  // Chain-4 offset 4 x ('A' x 32 + 4) + 2 is plane 2, line 4 of the font's 'A'.
  const uint32_t font_a4 = 4 * ('A' * 32 + 4) + 2;
  m->memory().Write8(kA000 + font_a4, 0xFF);
  Int10(*m, 0x0093);
  EXPECT_EQ(m->memory().Read8(kA000 + font_a4), 0xFF);
  Vga& vga = m->Get<Vga>();
  EXPECT_EQ(m->memory().Read16(kBdaBase + 0x4C), 64000) << "page bytes";
  EXPECT_EQ(vga.seq(0x04), 0x0E);
  EXPECT_EQ(vga.crtc(0x13), 0x28);
  EXPECT_EQ(vga.crtc(0x14), 0x40);
  EXPECT_EQ(vga.attr(0x10), 0x41);

  // Back in text mode (memory kept) the font is the ROM's again and the A000h window is
  // not decoded.
  Int10(*m, 0x0083);
  EXPECT_EQ(m->video_output()->Glyph('A')[4], RomFont(16)['A' * 16 + 4]);
  EXPECT_EQ(m->memory().Read8(kA000), 0xFF);
  m->memory().Write8(kA000, 0x12);
  EXPECT_EQ(vga.plane(0)[0], 0);
  Int10(*m, 0x0013);
  EXPECT_EQ(m->memory().Read8(kA000 + font_a4), 0) << "a mode set clears";
}

TEST(VgaModeSet, ScreenStaysBlackUntilTheAttributeIndexHasBit5) {
  auto m = MakeMachine();
  Int10(*m, 0x0013);
  m->memory().Write8(kA000, 15);
  EXPECT_EQ(Pixel(Render(*m), 0, 0), 0xFFFFFFu);
  m->In8(0x3DA);
  m->Out8(0x3C0, 0x00);  // palette register 0 selected, screen off
  m->Out8(0x3C0, 0x00);
  EXPECT_EQ(Pixel(Render(*m), 0, 0), 0u);
  m->Out8(0x3C0, 0x20);
  EXPECT_EQ(Pixel(Render(*m), 0, 0), 0xFFFFFFu);
  Seq(*m, 0x01, 0x21);  // sequencer screen off
  EXPECT_EQ(Pixel(Render(*m), 0, 0), 0u);
}

// --- DAC --------------------------------------------------------------------------------

TEST(VgaDac, PortsAndBiosCallsLoadAndReadTheSameEntries) {
  auto m = MakeMachine();
  Int10(*m, 0x0013);
  Vga& vga = m->Get<Vga>();
  // Ports: index 255, then two entries; the index wraps to 0. Bits 7-6 are dropped.
  m->Out8(0x3C8, 255);
  for (uint8_t v : {1, 2, 3, 0xC4, 5, 6}) m->Out8(0x3C9, v);
  EXPECT_EQ(vga.dac(255).b, 3);
  EXPECT_EQ(vga.dac(0).r, 4);
  m->Out8(0x3C7, 255);
  EXPECT_EQ(m->In8(0x3C7), 3);
  for (uint8_t want : {1, 2, 3, 4, 5, 6}) EXPECT_EQ(m->In8(0x3C9), want);

  // int 10h 1012h: a block from ES:DX; 1015h and 1017h read back.
  const uint8_t block[6] = {10, 11, 12, 63, 62, 61};
  m->memory().WriteBlock(0x20000, block);
  Int10(*m, 0x1012, 100, 2, 0x0000, 0x2000);
  Regs one = Int10(*m, 0x1015, 101);
  EXPECT_EQ(Hi(one.dx), 63);
  EXPECT_EQ(one.cx, Word(62, 61));
  Int10(*m, 0x1017, 100, 2, 0x0100, 0x2000);
  std::vector<uint8_t> back(6);
  m->memory().ReadBlock(0x20100, back);
  EXPECT_EQ(back, std::vector<uint8_t>(block, block + 6));

  // The picture follows, through the pixel mask.
  m->memory().Write8(kA000, 101);
  EXPECT_EQ(Pixel(Render(*m), 0, 0), Rgb6(63, 62, 61));
  m->Out8(0x3C6, 0x0F);  // 101 AND 0Fh = 5
  EXPECT_EQ(Pixel(Render(*m), 0, 0), Rgb6(42, 0, 42));
}

// --- text -------------------------------------------------------------------------------

TEST(VgaText, GlyphsCursorAndBlinkFollowTheBeam) {
  auto m = MakeMachine();
  m->memory().Write16(0xB8000 + 2 * 81, 0x1F41);  // 'A' white on blue at column 1, row 1
  m->memory().Write16(0xB8000 + 2 * 82, 0x9F42);  // 'B' blinking
  Int10(*m, 0x0200, 0, 0, Word(1, 1));            // cursor on the 'A'
  GraphicsView view = Render(*m);
  ASSERT_EQ(view.width, 640);
  ASSERT_EQ(view.height, 400);
  auto glyph_a = m->video_output()->Glyph('A');
  auto glyph_b = m->video_output()->Glyph('B');
  auto cell_matches = [&](const GraphicsView& v, int col, std::span<const uint8_t> glyph,
                          int last_line, uint32_t fg, uint32_t bg) {
    for (int line = 0; line <= last_line; ++line) {
      for (int x = 0; x < 8; ++x) {
        uint32_t want = (glyph[line] & (0x80 >> x)) ? fg : bg;
        if (Pixel(v, col * 8 + x, 16 + line) != want) return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(cell_matches(view, 1, glyph_a, 11, 0xFFFFFF, 0x0000AA));
  // Cursor lines 6-7 of an 8-line cell are lines 12-15 of the 16-line font.
  for (int line = 12; line < 16; ++line) EXPECT_EQ(Pixel(view, 8, 16 + line), 0xFFFFFFu);
  EXPECT_TRUE(cell_matches(view, 2, glyph_b, 15, 0xFFFFFF, 0x0000AA));

  // 8 frames later the cursor is off; 16 frames later the blinking character too.
  const int64_t frame_ns = 31'778 * 449;
  m->Wait(8 * frame_ns);
  view = Render(*m);
  EXPECT_TRUE(cell_matches(view, 1, glyph_a, 15, 0xFFFFFF, 0x0000AA));
  EXPECT_TRUE(cell_matches(view, 2, glyph_b, 15, 0xFFFFFF, 0x0000AA));
  m->Wait(8 * frame_ns);
  view = Render(*m);
  EXPECT_TRUE(cell_matches(view, 2, glyph_b, 15, 0x0000AA, 0x0000AA));

  // Bright backgrounds: bit 7 is the background's intensity and nothing blinks.
  Int10(*m, 0x1003, 0);
  view = Render(*m);
  EXPECT_TRUE(cell_matches(view, 2, glyph_b, 15, 0xFFFFFF, 0x5555FF));
}

TEST(VgaText, AttributeBit3ChoosesBetweenTheTwoFontBlocks) {
  auto m = MakeMachine();
  // Block 5 gets a solid 'A'; sequencer 03h = 24h shows block 0 for attribute bit 3 clear
  // and block 5 (bits 3-2 = 01, bit 5 set) for bit 3 set.
  m->memory().Fill(0x20000, 0xFF, 16);
  Int10(*m, 0x1100, 0x1005, 1, 'A', 0x2000);
  Int10(*m, 0x1103, 0x24);
  m->memory().Write16(0xB8000 + 2 * 81, 0x0741);  // grey 'A' at column 1, row 1
  m->memory().Write16(0xB8000 + 2 * 82, 0x0F41);  // white 'A' beside it
  GraphicsView view = Render(*m);
  auto rom_a = m->video_output()->Glyph('A');
  for (int line = 0; line < 16; ++line) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(Pixel(view, 8 + x, 16 + line), (rom_a[line] & (0x80 >> x)) ? 0xAAAAAAu : 0u);
      EXPECT_EQ(Pixel(view, 16 + x, 16 + line), 0xFFFFFFu) << "line " << line;
    }
  }
}

TEST(VgaText, FiftyLineFontRendersEightLineCells) {
  auto m = MakeMachine("rows=50");
  m->memory().Write16(0xB8000 + 2 * (49 * 80 + 79), 0x0EDB);  // full block, last cell
  GraphicsView view = Render(*m);
  ASSERT_EQ(view.width, 640);
  ASSERT_EQ(view.height, 400);
  EXPECT_EQ(Pixel(view, 639, 399), 0xFFFF55u);
  EXPECT_EQ(Pixel(view, 631, 391), 0u) << "the cell before is blank";
}

}  // namespace
}  // namespace platform
