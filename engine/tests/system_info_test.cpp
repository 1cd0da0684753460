// The system information screen on machines of several kinds: each fact as the machine
// the profile describes would show it, the window drawn in the screen's own line mode,
// the arrow glyph while it is up, and only Esc or a left click on "[Exit]" closing it.
#include "engine/system_info.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/tests/engine_session.h"
#include "platform/video/vga.h"

namespace engine {
namespace {

using testing::EngineSession;
using testing::kScriptExhausted;

// The value text at column 22 of a row, up to the button box (rows 7 to 9) or the window's
// inner edge.
std::string Value(EngineSession& s, int row) {
  // Width 22 covers columns 22 to 43 and so stops short of the button text, which starts at column
  // 45; on row 8 a wider read would pick up "[Exit]". The other rows are read to column 57.
  // Padding is then trimmed, so a blank field comes back as an empty string.
  std::string v = s.Chars(22, row, row >= 7 && row <= 9 ? 22 : 36);
  while (!v.empty() && v.back() == ' ') v.pop_back();
  return v;
}

std::string Glyph255(EngineSession& s) {
  const platform::Vga& vga = s.run().machine().Get<platform::Vga>();
  // Each character has a 32-byte slot in the font plane, so character 255 starts 8160 bytes into
  // block 0. Only the first 14 bytes are taken, to match the length of the arrow pattern.
  auto slot = vga.font_plane().subspan(platform::Vga::FontBlockOffset(0) + 255 * 32, 14);
  return std::string(slot.begin(), slot.end());
}

TEST(SystemInfo, ShowsTheFactsOfTheConfiguredMachine) {
  struct Case {
    const char* profile;
    int row;
    const char* text;
  };
  // An empty profile is the default machine. Sizes are in bytes: conv_kb=512 must show 512 x 1024
  // = 524288. A profile that names a qemm version but has ems_kb=0 still has to show "Not
  // Installed".
  const Case cases[] = {
      {"", 7, "80486 (67MHz)"},
      {"cpu=386;mhz=33", 7, "80386 (33MHz)"},
      {"cpu=286;mhz=12", 7, "80286 (12MHz)"},
      {"cpu=8086;mhz=8", 7, "8086 (8MHz)"},
      {"fpu=none", 8, "none"},
      {"fpu=8087", 8, "Intel 8087"},
      {"fpu=287", 8, "Intel 80287"},
      {"", 8, "Intel 80387"},
      {"dos=5.0", 9, "v5.0"},
      {"", 9, "v6.22"},
      {"qemm=7.03", 10, "v7.03"},
      {"", 10, "Not Installed"},
      {"conv_kb=512", 11, "524288 total, 478208 free"},
      {"ems_kb=0;qemm=7.03", 10, "Not Installed"},
      {"ems_kb=0", 12, "None"},
      {"ems_kb=1024", 12, "1048576 total, 983040 free"},
      {"xms_kb=0", 13, "None"},
      {"mouse=no", 14, "Not Installed"},
      {"", 14, "Installed, v8.32, Irq: 4"},
      {"", 15, "VGA (256k)"},
      {"chipset=trident-8900;vram_kb=1024", 15, "VGA (1M)"},
      {"chipset=trident-8900", 17, "Trident 8900"},
      {"", 16, "Analog Color"},
      {"", 17, "VESA"},
      {"chipset=none", 17, "Unknown"},
      {"video=ega", 15, "EGA (256k)"},
      {"video=ega", 16, "Unknown"},
      {"video=mcga", 15, "MCGA (64k)"},
      {"", 18, "SoundBlaster 16"},
      {"sound=sbpro:240:7:1", 18, "SoundBlaster Pro"},
      {"sound=none", 18, "None"},
      {"", 20, "(0 bytes free)"},  // TMP unset: an empty directory, then " (0 bytes free)"
  };
  for (const Case& c : cases) {
    EngineSession s(c.profile);
    // With no keys to play the screen never closes, so running out of script is the expected
    // result and leaves the window up to be read.
    EXPECT_EQ(s.Run({"14"}, ""), kScriptExhausted) << c.profile;
    std::string value = Value(s, c.row);
    // The directory text before the parenthesis is dropped. A row without "(" would make substr
    // throw, since find then returns npos.
    if (c.row == 20) value = value.substr(value.find('('));
    EXPECT_EQ(value, c.text) << c.profile << " row " << c.row;
  }
}

TEST(SystemInfo, LabelsTheRowsAndDrawsTheExitButton) {
  EngineSession s;
  s.Run({"14"}, "");
  // The 17 characters from column 5 end at column 21, directly before the value column that Value
  // reads.
  EXPECT_EQ(s.Chars(5, 7, 17), "CPU            : ");
  EXPECT_EQ(s.Chars(5, 20, 16), "Tempo Directory:");
  EXPECT_EQ(s.Chars(45, 8, 10), "  [Exit]  ");
  EXPECT_EQ(s.Attr(45, 8), 0x1E);
  EXPECT_EQ(s.Attr(22, 7), 0x4F);
  EXPECT_EQ(s.Chars(2, 4, 2), "\xC9\xCD");
}

TEST(SystemInfo, RedrawsAFiftyLineScreenInFiftyLineMode) {
  EngineSession s("rows=50");
  s.Run({"14"}, "");
  // The BIOS data area keeps the number of rows minus one at 0x484, hence the + 1.
  EXPECT_EQ(s.run().machine().memory().Read8(0x484) + 1, 50);
  EXPECT_EQ(Value(s, 7), "80486 (67MHz)");
}

TEST(SystemInfo, ShowsTheArrowWhileUpAndPutsTheGlyphBack) {
  // Built from a list because the pattern begins and ends with a zero byte; a C string would stop
  // at the first.
  const std::string arrow = {0x00, 0x40, 0x60, 0x70, 0x78, 0x7C, 0x7E,
                             0x78, 0x6C, 0x4C, 0x0C, 0x0C, 0x06, 0x00};
  EngineSession up;
  up.Run({"14"}, "");
  EXPECT_EQ(Glyph255(up), arrow);
  EngineSession after;
  EXPECT_EQ(after.Run({"14"}, "Esc"), 0);
  EXPECT_NE(Glyph255(after), arrow);
}

TEST(SystemInfo, ClosesOnlyOnEscOrALeftClickOnExit) {
  struct Case {
    const char* keys;
    // 0 when the input closed the screen, kScriptExhausted when it was still waiting afterwards.
    int exit_code;
  };
  const Case cases[] = {
      {"Esc", 0},
      {"click:49,8", 0},
      {"rclick:49,8", kScriptExhausted},
      {"click:30,15", kScriptExhausted},
      {"Enter", kScriptExhausted},
  };
  for (const Case& c : cases) {
    EngineSession s;
    EXPECT_EQ(s.Run({"14"}, c.keys), c.exit_code) << c.keys;
  }
}

// For 103 clocks and 75 elapsed, d = 3277267, which gives 32 + 77 / 100 = 32.77 and rounds to 33.
// An elapsed count of 0 must give 0 instead of dividing by it.
TEST(ClockMhzFromCount, RoundsTheFormulaToTheNearestMegahertz) {
  struct Case {
    int clocks;
    uint32_t elapsed;
    int mhz;
  };
  // d = c x 20 x 119318 / t; MHz = d / 100000 + ((d % 100000 + 500) / 1000) / 100, rounded.
  const Case cases[] = {{103, 75, 33}, {42, 15, 67}, {42, 16, 63},
                        {165, 493, 8}, {25, 50, 12}, {42, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(ClockMhzFromCount(c.clocks, c.elapsed), c.mhz) << c.clocks << "/" << c.elapsed;
  }
}

TEST(SystemInfoTexts, WriteTheProcessorCoprocessorAndMemory) {
  EXPECT_EQ(CpuText(0, 8), "8086 (8MHz)");
  EXPECT_EQ(CpuText(3, 33), "80386 (33MHz)");
  EXPECT_EQ(CoprocessorText(0), "none");
  EXPECT_EQ(VideoMemoryText(0), " (64k)");
  EXPECT_EQ(VideoMemoryText(7), " (2M)");
  // Code 8 lies past the 2M entry and yields an empty text, not a size.
  EXPECT_EQ(VideoMemoryText(8), "");
}

}  // namespace
}  // namespace engine
