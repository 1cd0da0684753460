// The screen-image viewer of code "1": each of the five modes, and the files that stop it.
#include "viewers/screen_image_viewer.h"

#include <gtest/gtest.h>

#include "platform/video/vga.h"
#include "viewers/tests/picture_files.h"
#include "viewers/tests/viewer_run.h"

namespace viewers {
namespace {

// Builds screen images in memory, writes them to drive C: of the test machine, runs
// ViewScreenImage with scripted keys and compares the captured shots with what went into the file.
// One formula over plane and offset both fills the four planes and yields the expected pixels.
// Palette checks follow a colour through its register to the DAC. Refusals and stops are told
// apart by the handler's result and the program's exit code.
uint8_t PlaneByte(int plane, uint32_t i) {
  return static_cast<uint8_t>(i * 7 + plane * 61 + (i >> 5));
}

TEST(ScreenImageViewer, ShowsEachPlanarModeWithItsPalette) {
  struct Mode {
    uint8_t mode;
    int width, height;
  };
  const Mode modes[] = {{0x0D, 320, 200}, {0x0E, 640, 200}, {0x10, 640, 350}, {0x12, 640, 480}};
  uint8_t registers[16];
  Rgb colours[16];
  for (int i = 0; i < 16; ++i) {
    // Since 5 is odd, the sixteen values stay distinct modulo 64: 3, 8, 13 and on to 63 for colour
    // 12, then 4, 9 and 14. None equals its own index, so colour number and DAC entry cannot be
    // confused.
    registers[i] = static_cast<uint8_t>((3 + 5 * i) & 63);
    colours[i] = test::PalColour(i, 9);
  }
  for (const Mode& m : modes) {
    const uint32_t plane_bytes = uint32_t(m.width / 8) * m.height;
    std::vector<uint8_t> planes[4];
    for (int p = 0; p < 4; ++p) {
      for (uint32_t i = 0; i < plane_bytes; ++i) planes[p].push_back(PlaneByte(p, i));
    }
    test::ViewerRun run;
    run.WriteFile("SHOT.SCR", test::MakeScreenImage16(m.mode, planes, registers, colours));
    ASSERT_EQ(run.Run(ViewScreenImage, "C:\\SHOT.SCR", {"Right", "PgDn", "Esc"}), 0) << m.mode;
    ASSERT_EQ(run.shots().size(), 1u) << m.mode;  // no key but Esc does anything
    const platform::IndexedPicture& shot = run.shots()[0];
    EXPECT_EQ(shot.mode, m.mode);
    ASSERT_EQ(shot.width, m.width);
    ASSERT_EQ(shot.height, m.height);
    EXPECT_EQ(test::Mismatches(shot,
                               [&](int x, int y) {
                                 // A row takes width / 8 bytes in a plane: in mode 0Dh, x = 10, y
                                 // = 2 lies in byte 2 * 40 + 1 = 81.
                                 const uint32_t at = uint32_t(y) * (m.width / 8) + x / 8;
                                 int colour = 0;
                                 for (int p = 0; p < 4; ++p) {
                                   // Bit 7 is the leftmost pixel of a byte, so x = 10 reads bit 5;
                                   // plane p supplies bit p of the colour.
                                   colour |= ((PlaneByte(p, at) >> (7 - x % 8)) & 1) << p;
                                 }
                                 return colour;
                               }),
              0)
        << int(m.mode);
    // Colour c shows palette register c's DAC entry, which holds colour c of the file.
    for (int c = 0; c < 16; ++c) {
      const platform::DacEntry& dac = shot.dac[registers[c]];
      EXPECT_EQ(dac.r, colours[c].red) << int(m.mode) << " colour " << c;
      EXPECT_EQ(dac.g, colours[c].green) << int(m.mode) << " colour " << c;
      EXPECT_EQ(dac.b, colours[c].blue) << int(m.mode) << " colour " << c;
    }
    EXPECT_TRUE(run.CallerScreenBack()) << int(m.mode);
  }
}

TEST(ScreenImageViewer, ShowsMode13hInOnePieceWithItsColours) {
  const std::vector<uint8_t> pixels = test::PatternPixels(320, 200);
  const Palette palette = test::PatternPalette(4);
  test::ViewerRun run;
  run.WriteFile("SHOT.SCR", test::MakeScreenImage256(pixels, palette));
  ASSERT_EQ(run.Run(ViewScreenImage, "C:\\SHOT.SCR", {"Esc"}), 0);
  ASSERT_EQ(run.shots().size(), 1u);
  const platform::IndexedPicture& shot = run.shots()[0];
  EXPECT_EQ(shot.mode, 0x13);
  EXPECT_EQ(test::Mismatches(shot, test::PatternPixel), 0);
  // In mode 13h a pixel byte indexes the DAC directly, with no palette register between, so entry
  // i is compared with palette colour i.
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(shot.dac[i].r, palette[i].red) << i;
    EXPECT_EQ(shot.dac[i].b, palette[i].blue) << i;
  }
  EXPECT_TRUE(run.CallerScreenBack());
}

// An unknown mode is refused with 207; a file that is missing or too short, or a heap too
// small for the planes, stops the program through the run time.
TEST(ScreenImageViewer, FilesItCannotShow) {
  std::vector<uint8_t> planes[4];
  // 80 bytes by 480 rows, one plane of mode 12h. Four take 153600 bytes, more than the 128 KB of
  // the no-heap case.
  for (auto& plane : planes) plane.assign(38400, 0x55);
  const uint8_t registers[16] = {};
  const Rgb colours[16] = {};
  const std::string mode12 = test::MakeScreenImage16(0x12, planes, registers, colours);
  std::string mode11 = mode12;
  // Byte 8 holds the mode; the rest stays a whole mode 12h file, so the mode alone causes the
  // refusal.
  mode11[8] = 0x11;
  struct Case {
    const char* what;
    const char* profile;
    std::string bytes;  // "" writes no file
    int result;         // the handler's, -1 when the program was stopped
    int exit_code;
  };
  const Case cases[] = {
      {"mode 11h", "", mode11, 207, 0},
      {"no file", "", "", -1, 2},
      {"cut inside plane 3", "", mode12.substr(0, 9 + 3 * 38400 + 100), -1, 100},
      {"no heap for four planes", "conv_kb=128", mode12, -1, 203},
  };
  for (const Case& c : cases) {
    test::ViewerRun run(c.profile);
    if (!c.bytes.empty()) run.WriteFile("SHOT.SCR", c.bytes);
    EXPECT_EQ(run.Run(ViewScreenImage, "C:\\SHOT.SCR", {"Esc"}), c.result) << c.what;
    EXPECT_EQ(run.run().exit_code(), c.exit_code) << c.what;
    EXPECT_TRUE(run.shots().empty()) << c.what;
  }
}

}  // namespace
}  // namespace viewers
