// DetectVideo on machines fitted with each adapter and chipset the profile can name: the
// probe chain must recognise exactly the configured card, with its memory in the chip's
// own encoding, and leave the text mode as it was.
#include "viewers/video_detect.h"

#include <gtest/gtest.h>

#include "harness/harness.h"
#include "platform/machine/run.h"
#include "platform/video/svga_chipsets.h"
#include "rtl/console.h"

namespace viewers {
namespace {

struct Case {
  const char* profile;
  const char* adapter;
  const char* chipset;
  int memory_code;  // -1: not written (stays at the caller's 99)
  const char* primary = "Analog Color";
  const char* secondary = "";
};

VideoFacts Detect(harness::TestRun& run) {
  VideoFacts facts;
  facts.memory_code = 99;
  run.Run([&] {
    DetectVideo(facts);
    return 0;
  });
  return facts;
}

class DetectVideoTest : public ::testing::TestWithParam<Case> {};

TEST_P(DetectVideoTest, NamesTheConfiguredCard) {
  const Case& c = GetParam();
  harness::TestRun run(c.profile);
  ASSERT_TRUE(run.ok()) << run.setup_error();
  VideoFacts f = Detect(run);
  EXPECT_EQ(f.adapter, c.adapter);
  EXPECT_EQ(f.chipset, c.chipset);
  EXPECT_EQ(f.memory_code, c.memory_code < 0 ? 99 : c.memory_code);
  EXPECT_EQ(f.primary_monitor, c.primary);
  EXPECT_EQ(f.secondary_monitor, c.secondary);
}

INSTANTIATE_TEST_SUITE_P(
    Chipsets, DetectVideoTest,
    ::testing::Values(
        Case{"", "VGA", "VESA", 3}, Case{"chipset=none", "VGA", "", 3},
        Case{"video=mcga", "MCGA", "", 0, "Analog Color"},
        Case{"video=ega;vram_kb=128", "EGA", "", 1, ""}, Case{"video=cga", "None", "", -1, ""},
        Case{"video=none", "None", "", -1, ""},
        Case{"chipset=chips-82c452;vram_kb=512", "VGA", "Chips & Technologies 82c452", 4},
        Case{"chipset=chips;vram_kb=1024", "VGA", "Chips & Technologies", 6},
        Case{"chipset=paradise;vram_kb=256", "VGA", "Paradise PVGA1A", 3},
        Case{"chipset=wd90c00;vram_kb=512", "VGA", "Western Digital WD90C00", 4},
        Case{"chipset=wd90c10", "VGA", "Western Digital WD90C10", 6},
        Case{"chipset=wd90c11", "VGA", "Western Digital WD90C11", 6},
        Case{"chipset=video7-vega;vram_kb=512", "VGA", "Video7 VEGA VGA", 4},
        Case{"chipset=video7-fastwrite", "VGA", "Video7 FASTWRITE/VRAM", 6},
        Case{"chipset=video7-v5", "VGA", "Video7 Version 5", 6},
        Case{"chipset=video7-1024i", "VGA", "Video7 1024i", 6},
        // An unknown Video7 or Genoa sub-code gives no name (the later probes still run
        // and find nothing), but the Video7 one still gives its memory.
        Case{"chipset=video7-other", "VGA", "", 6}, Case{"chipset=genoa-other", "VGA", "", 3},
        Case{"chipset=genoa-300", "VGA", "Genoa 62/300", 3},
        Case{"chipset=genoa-500", "VGA", "Genoa 64/500", 4},
        Case{"chipset=genoa-6100", "VGA", "Genoa 6100", 3},
        Case{"chipset=genoa-5200", "VGA", "Genoa 51/5200 (Tseng 3000)", 3},
        Case{"chipset=genoa-5400", "VGA", "Genoa 53/5400 (Tseng 3000)", 4},
        Case{"chipset=et3000", "VGA", "Tseng ET3000", 4},
        Case{"chipset=et4000;vram_kb=256", "VGA", "Tseng ET4000", 3},
        Case{"chipset=et4000;vram_kb=512", "VGA", "Tseng ET4000", 4},
        Case{"chipset=et4000;vram_kb=1024", "VGA", "Tseng ET4000", 6},
        Case{"chipset=everex;vram_kb=2048", "VGA", "Everex Ev673", 7},
        Case{"chipset=everex-678", "VGA", "Trident 8900", 6},
        Case{"chipset=trident-8800br;vram_kb=512", "VGA", "Trident 8800BR", 4},
        Case{"chipset=trident-8800cs;vram_kb=256", "VGA", "Trident 8800CS", 3},
        Case{"chipset=trident-8900;vram_kb=768", "VGA", "Trident 8900", 5},
        Case{"chipset=trident-zymos", "VGA", "Trident 8900 (Zymos Poach)", 6},
        Case{"chipset=ati;vram_kb=512", "VGA", "ATI VGA Wonder revision 2.", 4},
        Case{"chipset=ati-v1;vram_kb=256", "VGA", "ATI VGA Wonder revision 1.", 3},
        Case{"chipset=ati-ega", "EGA", "ATI EGA Wonder", 3},
        Case{"chipset=oak;vram_kb=256", "VGA", "OAK 037C", 3},
        Case{"chipset=oak-067;vram_kb=512", "VGA", "OAK-067", 4},
        Case{"chipset=cirrus-510", "VGA", "Cirrus 510/520", 3},
        Case{"chipset=cirrus-610", "VGA", "Cirrus 610/620", 3},
        Case{"chipset=cirrus-v7", "VGA", "Cirrus Video 7 OEM", 3},
        Case{"chipset=cirrus", "VGA", "Cirrus", 3}, Case{"chipset=ahead-a", "VGA", "Ahead A", 3},
        Case{"chipset=ahead-b", "VGA", "Ahead B", 3},
        Case{"chipset=yamaha", "VGA", "Yamaha 6388", 3},
        Case{"chipset=ncr", "VGA", "NCR 77C22E", 3}));

// Every row of the chipset table is reachable and recognised by a probe (only the plain
// VGA and the two unknown sub-codes answer nothing).
TEST(DetectVideo, EveryChipsetOfTheProfileIsRecognised) {
  for (std::string_view name : platform::ChipsetNames()) {
    if (name == "none" || name == "video7-other" || name == "genoa-other") continue;
    harness::TestRun run("chipset=" + std::string(name));
    ASSERT_TRUE(run.ok()) << name;
    EXPECT_FALSE(Detect(run).chipset.empty()) << name;
  }
}

TEST(DetectVideo, ExchangesACgaActiveDisplayWithAVgaAlternate) {
  harness::TestRun run("chipset=none");
  VideoFacts facts;
  run.Run([&] {
    // The BIOS data area's display combination index: active CGA (2), alternate VGA (8).
    platform::Regs r;
    r.ax = 0x1A01;
    r.bx = 0x0802;
    platform::Pc().Int(0x10, r);
    DetectVideo(facts);
    return 0;
  });
  EXPECT_EQ(facts.primary_monitor, "Analog Color");
  EXPECT_EQ(facts.secondary_monitor, "CGA");
}

TEST(DetectVideo, PutsTheTextModeAndItsRowsBack) {
  harness::TestRun run("rows=50");
  int rows_after = 0, mode_after = 0;
  run.Run([&] {
    VideoFacts facts;
    DetectVideo(facts);
    mode_after = platform::Pc().memory().Read8(0x449);
    rows_after = platform::Pc().memory().Read8(0x484) + 1;
    return 0;
  });
  EXPECT_EQ(mode_after, 3);
  EXPECT_EQ(rows_after, 50);
}

}  // namespace
}  // namespace viewers
