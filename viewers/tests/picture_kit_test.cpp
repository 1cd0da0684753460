// The picture kit on a fresh virtual PC: where its background page goes, the unchained mode
// and its pages, pictures and palettes from files, text, and frames.
#include "viewers/picture_kit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/harness.h"
#include "platform/dos/ems.h"
#include "platform/machine/run.h"
#include "platform/video/snapshot.h"
#include "platform/video/vga.h"
#include "rtl/system.h"
#include "viewers/tests/picture_files.h"

namespace viewers {
namespace {

using test::MakePal;
using test::MakePic;

// Uses EXPECT because ASSERT cannot return from a function with a result; after a failure the
// caller still gets a picture to compare.
platform::IndexedPicture Snapshot(platform::Machine& machine) {
  platform::IndexedPicture picture;
  EXPECT_TRUE(platform::SnapshotIndexed(machine, picture));
  return picture;
}

constexpr std::string_view kLoading = "Loading SUNSET.PIC...";

// The rows of each character's glyph in the video BIOS's 8 x 8 font (int 10h AX = 1130h).
std::vector<uint8_t> BiosGlyphs(std::string_view text) {
  std::vector<uint8_t> rows;
  for (char ch : text) {
    platform::Regs r;
    r.ax = 0x1130;
    // BH picks the half of the font: 3 for characters 00h to 7Fh, 4 for 80h to FFh. The call
    // returns the table's address in ES:BP.
    r.bx = static_cast<uint8_t>(ch) < 0x80 ? 0x0300 : 0x0400;
    platform::Pc().Int(0x10, r);
    for (int i = 0; i < 8; ++i) {
      // Each glyph takes 8 bytes, counted from the start of its half: 'L' (4Ch) begins at offset
      // 76 * 8 = 608.
      rows.push_back(platform::Pc().memory().Read8((uint32_t{r.es} << 4) + r.bp +
                                                   (static_cast<uint8_t>(ch) & 0x7F) * 8 + i));
    }
  }
  return rows;
}

TEST(PictureKit, BackgroundPageGoesToExpandedMemoryElseTheHeap) {
  struct Case {
    const char* profile;
    KitPageStore store;
    KitError error;
  };
  const Case cases[] = {
      {"", KitPageStore::kEms, KitError::kNone},
      {"ems_kb=64", KitPageStore::kEms, KitError::kNone},    // 4 free pages
      {"ems_kb=48", KitPageStore::kHeap, KitError::kNone},   // 3 free pages are too few
      {"ems_kb=0", KitPageStore::kHeap, KitError::kNone},    // no manager
      {"video=ega", KitPageStore::kNone, KitError::kNoVga},  // no VGA, nothing reserved
      {"ems_kb=0;conv_kb=128", KitPageStore::kNone, KitError::kNoMemory},
  };
  for (const Case& c : cases) {
    harness::TestRun run(c.profile);
    ASSERT_TRUE(run.ok()) << run.setup_error();
    // Null when the machine has no expanded memory manager, so the page counts below are compared
    // only if there is one.
    platform::Ems* ems = run.machine().Find<platform::Ems>();
    const uint16_t ems_free = ems ? ems->free_pages() : 0;
    run.Run([&] {
      // Taken before the kit starts, so the same figure can be asked for again after the release.
      const uint32_t heap_free = rtl::MemAvail();
      StartPictureKit();
      EXPECT_EQ(KitBackgroundStore(), c.store) << c.profile;
      EXPECT_EQ(PictureKitError(), c.error) << c.profile;
      if (ems) {
        // An expanded memory page is 16 KB, so the 64000 bytes of a 320 x 200 screen need four of
        // them. In the heap and error cases the count must not move at all.
        EXPECT_EQ(ems->free_pages(), ems_free - (c.store == KitPageStore::kEms ? 4 : 0))
            << c.profile;
      }
      // Checked in both directions: the heap must shrink by at least the page's size when the page
      // is there, and by less when it is in expanded memory or was not reserved.
      EXPECT_EQ(heap_free - rtl::MemAvail() >= kKitHeapPageBytes, c.store == KitPageStore::kHeap)
          << c.profile;
      // Also runs after a failed start, where the release must leave the free memory as it found
      // it.
      ReleasePictureKit();
      EXPECT_EQ(KitBackgroundStore(), KitPageStore::kNone);
      EXPECT_EQ(rtl::MemAvail(), heap_free) << c.profile;
      if (ems) {
        EXPECT_EQ(ems->free_pages(), ems_free) << c.profile;
      }
      return 0;
    });
  }
}

TEST(PictureKit, GraphicsStartUnchainedWithPageOneShownAndTheBiosPalette) {
  harness::TestRun run;
  run.Run([&] {
    StartKitGraphics();
    return 0;
  });
  const platform::Vga& vga = run.machine().Get<platform::Vga>();
  // Bit 3 of sequencer register 4 joins the four planes into one run of bytes. With it clear, and
  // CRTC registers 14h and 17h set for byte addressing, each address holds four pixels, which
  // leaves room for several pages.
  EXPECT_EQ(vga.seq(4) & 0x08, 0) << "chain-4 off";
  EXPECT_EQ(vga.crtc(0x14), 0x00);
  EXPECT_EQ(vga.crtc(0x17), 0xE3);
  // Page 1 lies directly behind page 0, so its start address is the bytes that one page takes in a
  // plane.
  EXPECT_EQ(vga.start_address(), kKitPlaneBytes);
  platform::IndexedPicture shot = Snapshot(run.machine());
  EXPECT_EQ(shot.mode, 0x13);
  EXPECT_EQ(shot.width, kKitScreenWidth);
  EXPECT_EQ(shot.colors, std::vector<uint8_t>(kKitScreenWidth * kKitScreenHeight, 0));
}

// The picture viewer's sequence: a loading line on page 1, the picture into the background
// page, its colours, one frame. Run with the page in expanded memory and on the heap.
TEST(PictureKit, PictureShownThroughTheBackgroundPage) {
  for (const char* profile : {"", "ems_kb=0"}) {
    harness::TestRun run(profile);
    harness::TempDrive& c = run.AddDrive('C');
    c.dir.WriteFile("SUNSET.PIC", MakePic());
    c.dir.WriteFile("SUNSET.PAL", MakePal(256, 5));
    platform::IndexedPicture loading, shown;
    std::vector<uint8_t> glyphs;
    run.Run([&] {
      StartPictureKit();
      StartKitGraphics();
      SetKitTextColors(14, 0);
      DrawKitText(10, 170, 1, kLoading);
      // Read from the same machine that draws the line, so the expected glyphs come from its own
      // font and not from a copy in the test.
      glyphs = BiosGlyphs(kLoading);
      // Must come before AnimateKit, which replaces the loading line with the background page.
      loading = Snapshot(run.machine());
      LoadKitPicture("C:\\SUNSET.PIC", kBackgroundPage);
      EXPECT_EQ(LoadKitPalette("C:\\SUNSET.PAL", 0, KitPaletteBuffer()), 256);
      // With true the colours go to the DAC at once; with false they would wait for the next
      // AnimateKit.
      SetKitPalette(KitPaletteBuffer(), true);
      AnimateKit();
      shown = Snapshot(run.machine());
      EXPECT_EQ(PictureKitError(), KitError::kNone);
      ReleasePictureKit();
      return 0;
    });
    // The loading line in the BIOS's 8 x 8 glyphs, yellow on black, and nothing else.
    auto want = [&](int x, int y) -> uint8_t {
      // The 21 characters cover columns 10 to 177 and rows 170 to 177. Everything outside must be
      // colour 0.
      if (x < 10 || x >= 10 + int(kLoading.size()) * 8 || y < 170 || y >= 178) return 0;
      // Dividing and multiplying by 8 finds the character's first glyph row. For (27, 172) that is
      // 17 / 8 * 8 + 2 = 18, the third row of the third character, and its pixel is bit 40h.
      uint8_t row = glyphs[size_t(x - 10) / 8 * 8 + size_t(y - 170)];
      return (row & (0x80 >> ((x - 10) % 8))) ? 14 : 0;
    };
    EXPECT_EQ(test::Mismatches(loading, want), 0) << profile;
    // The top left pixel of the 'L' is lit, so it shows colour 14 of the default palette, whose
    // blue of 21 widens to 55h.
    EXPECT_EQ(loading.Rgb(10, 170), 0xFFFF55u) << profile;
    EXPECT_EQ(test::Mismatches(shown, test::PatternPixel), 0) << profile;
    for (int i = 0; i < 256; ++i) {
      Rgb want = test::PalColour(i, 5);
      EXPECT_EQ(shown.dac[i].r, want.red) << profile << " colour " << i;
      EXPECT_EQ(shown.dac[i].b, want.blue) << profile << " colour " << i;
    }
  }
}

TEST(PictureKit, SixteenColourPaletteChangesColoursZeroToFifteenOnly) {
  harness::TestRun run;
  harness::TempDrive& c = run.AddDrive('C');
  c.dir.WriteFile("A.PAL", MakePal(16, 7));
  Palette defaults;
  run.Run([&] {
    StartPictureKit();
    StartKitGraphics();
    // Copied before the load, which writes the first 16 colours of this same buffer.
    defaults = KitPaletteBuffer();
    EXPECT_EQ(LoadKitPalette("C:\\A.PAL", 0, KitPaletteBuffer()), 16);
    SetKitPalette(KitPaletteBuffer(), true);
    return 0;
  });
  const platform::Vga& vga = run.machine().Get<platform::Vga>();
  for (int i = 0; i < 256; ++i) {
    // The file's 48 bytes replace colours 0 to 15; the other 240 must come through the load and
    // the palette change as they were.
    Rgb want = i < 16 ? test::PalColour(i, 7) : defaults[i];
    EXPECT_EQ(vga.dac(i).r, want.red) << i;
    EXPECT_EQ(vga.dac(i).g, want.green) << i;
    EXPECT_EQ(vga.dac(i).b, want.blue) << i;
  }
}

TEST(PictureKit, PaletteWithoutUpdateWaitsForTheFrame) {
  harness::TestRun run;
  run.Run([&] {
    StartPictureKit();
    StartKitGraphics();
    Palette red{};
    red[0] = {63, 0, 0};
    SetKitPalette(red, false);
    // Colour 0 is still the default black here, so a 63 would mean that the palette was sent too
    // early.
    EXPECT_EQ(run.machine().Get<platform::Vga>().dac(0).r, 0);
    AnimateKit();
    EXPECT_EQ(run.machine().Get<platform::Vga>().dac(0).r, 63);
    // Graphics start with page 1 shown, so the first frame goes to page 0 and the second returns
    // to page 1.
    EXPECT_EQ(KitVisiblePage(), 0);
    AnimateKit();
    EXPECT_EQ(KitVisiblePage(), 1);
    return 0;
  });
}

// A file the kit refuses leaves the page (cleared at start-up) and the palette as they were.
TEST(PictureKit, RefusedFilesChangeNothing) {
  // One byte less and one byte more than the 64003 of a whole picture: the size has to match
  // exactly.
  std::string short_pic = MakePic();
  short_pic.pop_back();
  std::string long_pic = MakePic() + '\0';
  std::string unsigned_pic = MakePic();
  unsigned_pic[0] = 'X';
  std::string bright_pal = MakePal(16, 0);
  // Byte 5 is the blue of colour 1, and 64 is the first value above the DAC's range.
  bright_pal[5] = 64;
  std::string ragged_pal = MakePal(16, 0);
  // 47 bytes are not a whole number of three-byte colours. The signature case below uses 257
  // colours, one more than a palette holds.
  ragged_pal.pop_back();
  struct Case {
    const char* what;
    std::string pic, pal;
    KitError pic_error, pal_error;
  };
  const Case cases[] = {
      {"short", short_pic, bright_pal, KitError::kBadPicture, KitError::kBadPalette},
      {"long", long_pic, ragged_pal, KitError::kBadPicture, KitError::kBadPalette},
      {"signature", unsigned_pic, MakePal(257, 0), KitError::kBadPicture, KitError::kBadPalette},
      {"missing", {}, {}, KitError::kFileError, KitError::kFileError},
  };
  for (const Case& c : cases) {
    harness::TestRun run;
    harness::TempDrive& drive = run.AddDrive('C');
    // An empty string means that no file is written, which makes the missing case.
    if (!c.pic.empty()) drive.dir.WriteFile("X.PIC", c.pic);
    if (!c.pal.empty()) drive.dir.WriteFile("X.PAL", c.pal);
    platform::IndexedPicture shown;
    run.Run([&] {
      StartPictureKit();
      StartKitGraphics();
      Palette before = KitPaletteBuffer();
      LoadKitPicture("C:\\X.PIC", kBackgroundPage);
      // Read before the palette is loaded, since that call reports its own error through the same
      // function.
      EXPECT_EQ(PictureKitError(), c.pic_error) << c.what;
      EXPECT_EQ(LoadKitPalette("C:\\X.PAL", 0, KitPaletteBuffer()), 0) << c.what;
      EXPECT_EQ(PictureKitError(), c.pal_error) << c.what;
      EXPECT_EQ(KitPaletteBuffer(), before) << c.what;
      AnimateKit();
      shown = Snapshot(run.machine());
      // The runtime's I/O checking must be on again after the failed loads, or later file errors
      // of the program would go unnoticed.
      EXPECT_TRUE(rtl::IoChecking());
      return 0;
    });
    EXPECT_EQ(shown.colors, std::vector<uint8_t>(320 * 200, 0)) << c.what;
  }
}

TEST(PictureKit, TextIsClippedAtTheScreenEdges) {
  harness::TestRun run;
  run.Run([&] {
    StartPictureKit();
    StartKitGraphics();
    SetKitTextColors(14, 1);
    // Only the first block's upper left 4 x 4 pixels fit; the second starts at x = 324, off the
    // screen. The block at (-4, -4) leaves its lower right 4 x 4 pixels. Text that wrapped to
    // another row or edge would count as a mismatch.
    DrawKitText(316, 196, 1, "\xDB\xDB");  // full blocks
    DrawKitText(-4, -4, 1, "\xDB");
    return 0;
  });
  platform::IndexedPicture shot = Snapshot(run.machine());
  auto want = [](int x, int y) -> uint8_t {
    return (x >= 316 && y >= 196) || (x < 4 && y < 4) ? 14 : 0;
  };
  EXPECT_EQ(test::Mismatches(shot, want), 0);
}

}  // namespace
}  // namespace viewers
