// The still-image viewer of codes "3", "4" and "9": pictures scrolled over the 320 x 200
// screen, pictures smaller than it, and the files it refuses.
#include "viewers/still_image_viewer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "viewers/decode/still_image.h"
#include "viewers/tests/picture_files.h"
#include "viewers/tests/script_keys.h"
#include "viewers/tests/viewer_run.h"
#include "viewers/view_windows.h"

namespace viewers {
namespace {

using test::Join;
using test::Repeat;

struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
  Palette palette{};
};

Picture Pattern(uint32_t width, uint32_t height) {
  return {width, height, test::PatternPixels(width, height), test::PatternPalette(3)};
}

// The screen shows the window's part of the picture, colour 0 past its edges.
int WindowMismatches(const platform::IndexedPicture& shot, const Picture& p, ImageWindow w) {
  return test::Mismatches(shot, [&](int x, int y) -> uint8_t {
    const int64_t px = w.left + x, py = w.top + y;
    if (px >= p.width || py >= p.height) return 0;
    return p.pixels[size_t(py) * p.width + size_t(px)];
  });
}

bool DacHolds(const platform::IndexedPicture& shot, const Palette& palette) {
  for (int i = 0; i < 256; ++i) {
    if (shot.dac[i].r != palette[i].red || shot.dac[i].g != palette[i].green ||
        shot.dac[i].b != palette[i].blue) {
      return false;
    }
  }
  return true;
}

// A 640 x 480 picture through every scrolling key, with its pixels in extended memory,
// expanded memory and the heap.
TEST(StillImageViewer, ScrollsAPictureLargerThanTheScreen) {
  const Picture picture = Pattern(640, 480);
  const std::vector<std::string> keys =
      Join({Repeat("Right", 17),
            Repeat("Down", 36),
            {"Home", "End", "PgUp", "PgUp", "Left", "Up", "PgDn", "Esc"}});
  // The windows the keys pass through, each once.
  std::vector<ImageWindow> windows = {{}};
  for (const std::string& key : keys) {
    ImageWindow next = windows.back();
    MoveImageWindow(test::ScriptKeyCode(key), 640, 480, 320, 200, next);
    if (!(next == windows.back())) windows.push_back(next);
  }
  ASSERT_EQ(windows.size(), 58u);
  EXPECT_EQ(windows[16], (ImageWindow{0, 320}));    // after Right x 17
  EXPECT_EQ(windows[50], (ImageWindow{280, 320}));  // after Down x 36
  EXPECT_EQ(windows[52], (ImageWindow{280, 320}));  // Home, End
  for (const char* profile : {"", "xms_kb=0", "xms_kb=0;ems_kb=0"}) {
    test::ViewerRun run(profile);
    run.WriteFile("BIG.GIF", test::MakeGif(640, 480, picture.pixels, picture.palette));
    ASSERT_EQ(run.Run(ShowStillImage, "C:\\BIG.GIF", keys), 0) << profile;
    const auto& shots = run.shots();
    ASSERT_EQ(shots.size(), windows.size()) << profile;
    for (size_t i = 0; i < windows.size(); ++i) {
      EXPECT_EQ(shots[i].mode, 0x13);
      EXPECT_EQ(WindowMismatches(shots[i], picture, windows[i]), 0)
          << profile << " window " << i << ": top " << windows[i].top << " left "
          << windows[i].left;
    }
    EXPECT_TRUE(DacHolds(shots[0], picture.palette)) << profile;
    EXPECT_TRUE(run.CallerScreenBack()) << profile;
  }
}

// Pictures no larger than the screen stand in its upper-left corner on colour 0 and do not
// move; each reader's picture.
TEST(StillImageViewer, SmallPicturesStandInTheUpperLeftCorner) {
  const Picture gif = Pattern(320, 200), pcx = Pattern(200, 120), rix = Pattern(75, 190),
                wide = Pattern(700, 60);
  struct Case {
    const char* file;
    std::string bytes;
    const Picture& picture;
    ImageWindow after_end;
  };
  const Case cases[] = {
      {"FULL.GIF", test::MakeGif(gif.width, gif.height, gif.pixels, gif.palette), gif, {}},
      {"SMALL.PCX", test::MakePcx(pcx.width, pcx.height, pcx.pixels, pcx.palette), pcx, {}},
      {"NARROW.RIX", test::MakeRix(rix.width, rix.height, rix.pixels, rix.palette), rix, {}},
      // Wider than the screen but shorter: only the columns scroll.
      {"WIDE.PCX",
       test::MakePcx(wide.width, wide.height, wide.pixels, wide.palette),
       wide,
       {0, 380}},
  };
  const std::vector<std::string> keys = {"Down", "PgDn", "Right", "End", "Esc"};
  for (const Case& c : cases) {
    test::ViewerRun run;
    run.WriteFile(c.file, c.bytes);
    ASSERT_EQ(run.Run(ShowStillImage, std::string("C:\\") + c.file, keys), 0) << c.file;
    const bool scrolls = c.after_end.left != 0;
    ASSERT_EQ(run.shots().size(), scrolls ? 3u : 1u) << c.file;
    EXPECT_EQ(WindowMismatches(run.shots()[0], c.picture, {}), 0) << c.file;
    EXPECT_EQ(WindowMismatches(run.shots().back(), c.picture, c.after_end), 0) << c.file;
    EXPECT_TRUE(DacHolds(run.shots()[0], c.picture.palette)) << c.file;
  }
}

// What the viewer refuses gives 207 before graphics are entered.
TEST(StillImageViewer, FilesItCannotShowGive207) {
  const Picture p = Pattern(16, 8);
  std::string no_table = test::MakeGif(16, 8, p.pixels, p.palette);
  no_table[10] = 0;  // no global table, and the image has none
  no_table.erase(13, 768);
  std::string code_size = test::MakeGif(16, 8, p.pixels, p.palette);
  code_size[13 + 768 + 10] = 10;  // LZW minimum code size
  struct Case {
    const char* what;
    std::string bytes;  // "" writes no file
  };
  const Case cases[] = {
      {"no file", ""},
      {"shorter than a signature", "GIF8"},
      {"a GIF without a colour table", no_table},
      {"a GIF with code size 10", code_size},
      {"a foreign signature, read as a PCX of no kind", "BM" + std::string(300, 'x')},
      {"a foreign signature, shorter than a PCX header", "BM" + std::string(100, '\0')},
      {"a RIX shorter than its palette", "RIX3" + std::string(100, '\0')},
  };
  for (const Case& c : cases) {
    test::ViewerRun run;
    if (!c.bytes.empty()) run.WriteFile("PIC.GIF", c.bytes);
    EXPECT_EQ(run.Run(ShowStillImage, "C:\\PIC.GIF", {"Esc"}), 207) << c.what;
    EXPECT_TRUE(run.shots().empty()) << c.what;
    EXPECT_TRUE(run.CallerScreenBack()) << c.what;
  }
}

TEST(StillImageViewer, NoRoomForThePixelsGives207) {
  const Picture picture = Pattern(1000, 1000);
  test::ViewerRun run("xms_kb=0;ems_kb=0");
  run.WriteFile("HUGE.RIX", test::MakeRix(1000, 1000, picture.pixels, picture.palette));
  EXPECT_EQ(run.Run(ShowStillImage, "C:\\HUGE.RIX", {"Esc"}), 207);
  EXPECT_TRUE(run.shots().empty());
}

// Pictures written by ImageMagick show what our decoders read from them: a photographic
// GIF, the first frame of an animation with a see-through second image and a table of its
// own, and a true-colour PCX with its quantised palette.
TEST(StillImageViewer, ShowsPicturesWrittenByImageMagick) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "no convert";
  struct Case {
    const char* file;
    const char* command;  // writes @OUT@
    ImageWindow after_end;
  };
  const Case cases[] = {
      {"PLASMA.GIF", "convert -size 500x400 -seed 7 plasma:fractal -colors 200 @OUT@", {200, 180}},
      {"FRAME.GIF",
       "convert -size 330x210 -seed 8 plasma:fractal -colors 64 -delay 0 \\( -size 100x50 "
       "xc:none -fill red -draw 'circle 50,25 50,45' -set page +20+30 \\) -delay 10 \\( "
       "-size 40x40 xc:blue \\) -loop 0 @OUT@",
       {10, 10}},
      {"PLASMA.PCX", "convert -size 400x300 -seed 9 plasma:fractal pcx:@OUT@", {100, 80}},
  };
  for (const Case& c : cases) {
    test::ViewerRun run;
    const std::string path = (run.dir() / c.file).string();
    std::string command = c.command;
    command.replace(command.find("@OUT@"), 5, path);
    ASSERT_EQ(std::system((command + " 2>/dev/null").c_str()), 0) << c.file;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    ImageRecord record = DecodeStillImage(bytes);
    ASSERT_EQ(record.error, ImageError::kNone) << c.file;
    const Picture picture{record.width, record.height, record.pixels, record.palette};
    ASSERT_EQ(run.Run(ShowStillImage, std::string("C:\\") + c.file, {"End", "Esc"}), 0);
    ASSERT_EQ(run.shots().size(), 2u) << c.file;
    EXPECT_EQ(WindowMismatches(run.shots()[0], picture, {}), 0) << c.file;
    EXPECT_EQ(WindowMismatches(run.shots()[1], picture, c.after_end), 0) << c.file;
    EXPECT_TRUE(DacHolds(run.shots()[0], picture.palette)) << c.file;
  }
}

}  // namespace
}  // namespace viewers
