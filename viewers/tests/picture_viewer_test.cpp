// The PIC/PAL picture viewer of code "2": the companion files' names, the picture and its
// colours through the picture kit, and missing files.
#include "viewers/picture_viewer.h"

#include <gtest/gtest.h>

#include "harness/harness.h"
#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "platform/video/vga.h"
#include "viewers/tests/picture_files.h"
#include "viewers/tests/viewer_run.h"

namespace viewers {
namespace {

TEST(PictureViewer, CompanionNamesComeFromAnyExtension) {
  struct Case {
    const char* name;
    const char* pic;
  };
  const Case cases[] = {
      {"C:\\PICS\\SUNSET.GIF", "C:\\PICS\\SUNSET.PIC"},
      {"SUNSET.GIF", "SUNSET.PIC"},
      {"SUNSET", "SUNSET.PIC"},
      {"SUNSET.PAL", "SUNSET.PIC"},
      {"C:SUNSET.X", "C:\\SUNSET.PIC"},
      {"pics/sunset.gif", "pics/sunset.PIC"},
  };
  for (const Case& c : cases) EXPECT_EQ(PictureCompanion(c.name, ".PIC"), c.pic) << c.name;
}

// The 256 colours mode 13h starts with.
std::array<platform::DacEntry, 256> Mode13Colours() {
  harness::TestRun run;
  run.Run([] {
    platform::Regs r;
    r.ax = 0x0013;
    platform::Pc().Int(0x10, r);
    return 0;
  });
  std::array<platform::DacEntry, 256> dac;
  for (int i = 0; i < 256; ++i) dac[i] = run.machine().Get<platform::Vga>().dac(i);
  return dac;
}

TEST(PictureViewer, ShowsThePictureWithASixteenColourPalette) {
  struct Case {
    const char* given;  // the name passed; the files are in C:\PICS
    const char* profile;
  };
  const Case cases[] = {
      {"C:\\PICS\\SUNSET.GIF", ""},
      {"C:\\PICS\\SUNSET", "ems_kb=0"},  // the background page on the heap
  };
  const auto defaults = Mode13Colours();
  for (const Case& c : cases) {
    test::ViewerRun run(c.profile);
    run.WriteFile("PICS/SUNSET.PIC", test::MakePic());
    run.WriteFile("PICS/SUNSET.PAL", test::MakePal(16, 2));
    ASSERT_EQ(run.Run(ViewPicture, c.given, {"Enter", "Esc"}), 0) << c.given;
    ASSERT_EQ(run.shots().size(), 1u) << c.given;
    const platform::IndexedPicture& shot = run.shots()[0];
    EXPECT_EQ(shot.mode, 0x13);
    EXPECT_EQ(test::Mismatches(shot, test::PatternPixel), 0) << c.given;
    for (int i = 0; i < 256; ++i) {
      const Rgb want =
          i < 16 ? test::PalColour(i, 2) : Rgb{defaults[i].r, defaults[i].g, defaults[i].b};
      EXPECT_EQ(shot.dac[i].r, want.red) << c.given << " colour " << i;
      EXPECT_EQ(shot.dac[i].g, want.green) << c.given << " colour " << i;
      EXPECT_EQ(shot.dac[i].b, want.blue) << c.given << " colour " << i;
    }
    EXPECT_TRUE(run.CallerScreenBack()) << c.given;
  }
}

// A name without a directory finds its files in the current directory.
TEST(PictureViewer, ANameWithoutDirectoryUsesTheCurrentOne) {
  test::ViewerRun run;
  run.WriteFile("SUNSET.PIC", test::MakePic());
  run.WriteFile("SUNSET.PAL", test::MakePal(256, 1));
  ASSERT_EQ(run.Run(
                [](std::string_view name) {
                  platform::Regs r;
                  r.ax = 0x0E00;  // C: the current drive
                  r.dx = 2;
                  platform::Pc().Int(0x21, r);
                  return ViewPicture(name);
                },
                "SUNSET.GIF", {"Esc"}),
            0);
  ASSERT_EQ(run.shots().size(), 1u);
  EXPECT_EQ(test::Mismatches(run.shots()[0], test::PatternPixel), 0);
  EXPECT_EQ(run.shots()[0].dac[200].g, test::PalColour(200, 1).green);
}

// Missing files leave the cleared background page and the kit's default colours; the
// viewer still waits for Esc and returns 0.
TEST(PictureViewer, MissingFilesShowAnEmptyPage) {
  const auto defaults = Mode13Colours();
  test::ViewerRun run;
  ASSERT_EQ(run.Run(ViewPicture, "C:\\NOTHERE.GIF", {"Space", "Esc"}), 0);
  ASSERT_EQ(run.shots().size(), 1u);
  EXPECT_EQ(test::Mismatches(run.shots()[0], [](int, int) { return 0; }), 0);
  EXPECT_EQ(run.shots()[0].dac[14].g, defaults[14].g);
  EXPECT_TRUE(run.CallerScreenBack());
}

}  // namespace
}  // namespace viewers
