// The viewers of the built program SNX300.OVL, started as a caller starts it through the
// host interface: headless, keys from SNX_KEYS, the pictures on a drive of SNX_DRIVE_D, and
// the screens read back from the PNG files of SNX_SNAPSHOTS (palette images: the pixels
// are the DAC entries shown, the palette the DAC).
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/temp_dir.h"
#include "viewers/decode/testing/fli_writer.h"
#include "viewers/tests/picture_files.h"
#include "viewers/tests/script_keys.h"
#include "viewers/view_windows.h"

namespace viewers {
namespace {

namespace fs = std::filesystem;

// A decoded snapshot: one palette index per pixel, row by row. A width of 0 marks a file that
// could not be read as such an image, so tests check the width before they call at(), which does
// not check its arguments.
struct Png {
  int width = 0, height = 0;
  std::vector<uint8_t> indices;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  uint8_t at(int x, int y) const { return indices[size_t(y) * width + x]; }
};

// An 8-bit palette PNG as written by the snapshots; width 0 when it is not one.
Png ReadPng(const fs::path& path) {
  Png png;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return png;
  png_structp read = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(read);
  // With no error handlers given, libpng reports an error by jumping back here with a non-zero
  // value. The block is then skipped and the image keeps width 0, while the clean-up below still
  // runs.
  if (setjmp(png_jmpbuf(read)) == 0) {
    png_init_io(read, file);
    // The identity transform keeps the palette indices as stored; expanding them to RGB would lose
    // which DAC entry a pixel uses.
    png_read_png(read, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_color_type(read, info) == PNG_COLOR_TYPE_PALETTE &&
        png_get_bit_depth(read, info) == 8 && png_get_PLTE(read, info, &colours, &count)) {
      png.width = static_cast<int>(png_get_image_width(read, info));
      png.height = static_cast<int>(png_get_image_height(read, info));
      png_bytepp rows = png_get_rows(read, info);
      // The rows belong to libpng and go away with the read structure, so they are copied out
      // before it is destroyed.
      for (int y = 0; y < png.height; ++y)
        png.indices.insert(png.indices.end(), rows[y], rows[y] + png.width);
      for (int i = 0; i < count; ++i) {
        png.palette.push_back(uint32_t{colours[i].red} << 16 | uint32_t{colours[i].green} << 8 |
                              colours[i].blue);
      }
    }
  }
  png_destroy_read_struct(&read, &info, nullptr);
  std::fclose(file);
  return png;
}

// Widens 6-bit components to 8 bits by repeating the top two bits at the bottom, so 63 becomes 255
// and 21 becomes 85. A plain shift, as in the GIF and PCX files, would stop at 252.
uint32_t DacRgb(const Rgb& c) {
  auto eight = [](uint8_t v) { return uint32_t((v << 2) | (v >> 4)); };
  return eight(c.red) << 16 | eight(c.green) << 8 | eight(c.blue);
}

// One start of the program: its directory holds the program and the message file, D: the
// pictures.
class ProgramRun {
 public:
  ProgramRun() {
    // SNX_RUN_DIR must be set and name the directory with both files; copy_file throws if either
    // is missing.
    const fs::path run_dir = std::getenv("SNX_RUN_DIR");
    fs::copy_file(run_dir / "SNX300.OVL", home_ / "SNX300.OVL");
    fs::copy_file(run_dir / "SNXMESG.OVL", home_ / "SNXMESG.OVL");
  }
  void WriteFile(const std::string& name, const std::string& bytes) {
    pictures_.WriteFile(name, bytes);
  }

  // Exit status of the program; each key follows a wait, the first one long enough for the
  // loading, so that every key is waited for.
  int Start(const std::string& args, const std::vector<std::string>& keys,
            const std::string& machine = "") {
    // Emptied on each start, so Snapshots() returns the pictures of the latest run only. A test
    // that starts the program twice must fetch the first run's pictures before the second start.
    fs::remove_all(home_ / "snaps");
    fs::create_directory(home_ / "snaps");
    // Keys Right and Esc give "wait:400 Right wait:1 Esc wait:1".
    std::string script = "wait:400";
    for (const std::string& key : keys) script += " " + key + " wait:1";
    // The program runs inside its own directory, so the relative snaps and stderr.txt land there.
    // The machine settings are quoted because they can contain semicolons, which the shell would
    // take as the end of the command.
    const std::string command = "cd '" + home_.path().string() +
                                "' && env SNX_DISPLAY=headless SNX_SNAPSHOTS=snaps SNX_KEYS='" +
                                script + "' SNX_DRIVE_D='" + pictures_.path().string() +
                                "' SNX_MACHINE='" + machine + "' ./SNX300.OVL " + args +
                                " 2>stderr.txt";
    const int status = std::system(command.c_str());
    // -1 stands for a shell that did not exit normally, and differs from each status the tests
    // expect (0, 207 and 208).
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::vector<Png> Snapshots() const {
    std::vector<Png> shots;
    // Files are numbered from 0001.png without gaps, so the first missing number ends the list. A
    // file that cannot be decoded still takes its place, with width 0.
    for (int i = 1;; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%04d.png", i);
      if (!fs::exists(home_ / "snaps" / name)) return shots;
      shots.push_back(ReadPng(home_ / "snaps" / name));
    }
  }
  std::string Errors() const { return home_.ReadFile("stderr.txt"); }

 private:
  platform::testing::TempDir home_, pictures_;
};

TEST(Program, StillImageScrollsA640x480Picture) {
  const std::vector<uint8_t> pixels = test::PatternPixels(640, 480);
  const Palette palette = test::PatternPalette(6);
  ProgramRun run;
  run.WriteFile("BIG.GIF", test::MakeGif(640, 480, pixels, palette));
  // More presses than the way to the edge needs, so the test also covers keys that can move the
  // window no further.
  std::vector<std::string> keys(17, "Right");
  keys.insert(keys.end(), 36, "Down");
  keys.insert(keys.end(), {"Home", "End", "PgUp", "Home", "PgDn", "PgDn", "Esc"});
  ASSERT_EQ(run.Start("3 D:\\BIG.GIF", keys), 0) << run.Errors();

  std::vector<ImageWindow> windows = {{}};
  // Replays the keys through MoveImageWindow to list the windows the program should show. A key
  // that changes nothing adds no entry, because the program is expected to take no snapshot for
  // it.
  for (const std::string& key : keys) {
    ImageWindow next = windows.back();
    MoveImageWindow(test::ScriptKeyCode(key), 640, 480, 320, 200, next);
    if (!(next == windows.back())) windows.push_back(next);
  }
  // The window's far corner: top 480 - 200 = 280 and left 640 - 320 = 320. It fixes the replay
  // itself at a known point, as the list otherwise rests on the function under test.
  ASSERT_EQ(windows[50], (ImageWindow{280, 320}));  // after Right x 17 and Down x 36
  const std::vector<Png> shots = run.Snapshots();
  // Has to stop the test on a difference, since the loop uses the same index for both lists.
  ASSERT_EQ(shots.size(), windows.size());
  for (size_t i = 0; i < shots.size(); ++i) {
    ASSERT_EQ(shots[i].width, 320);
    ASSERT_EQ(shots[i].height, 200);
    int bad = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        bad += shots[i].at(x, y) != test::PatternPixel(windows[i].left + x, windows[i].top + y);
      }
    }
    EXPECT_EQ(bad, 0) << "window " << i << ": top " << windows[i].top << " left "
                      << windows[i].left;
  }
  // The colours make a round trip: 63 is stored in the GIF as 252, returns to 63 in the DAC and
  // appears in the snapshot as 255.
  for (int c = 0; c < 256; ++c) EXPECT_EQ(shots[0].palette[c], DacRgb(palette[c])) << c;
}

TEST(Program, StillImageSmallerThanTheScreenStandsUpperLeftOnColourZero) {
  const std::vector<uint8_t> pixels = test::PatternPixels(100, 80);
  Palette palette = test::PatternPalette(1);
  ProgramRun run;
  run.WriteFile("SMALL.PCX", test::MakePcx(100, 80, pixels, palette));
  // The whole picture is already visible, so the three movement keys must not change the window,
  // and a single snapshot is left.
  ASSERT_EQ(run.Start("4 D:\\SMALL.PCX", {"End", "Right", "Down", "Esc"}), 0) << run.Errors();
  const std::vector<Png> shots = run.Snapshots();
  ASSERT_EQ(shots.size(), 1u);
  int bad = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      bad += shots[0].at(x, y) != (x < 100 && y < 80 ? test::PatternPixel(x, y) : 0);
    }
  }
  EXPECT_EQ(bad, 0);
  // Colour 0 of this palette is 1, 1, 12 and not black, so a border in the picture's own colour 0
  // can be told from a merely cleared palette.
  EXPECT_EQ(shots[0].palette[0], DacRgb(palette[0]));
}

TEST(Program, StillImageThatCannotBeLoadedGives207) {
  ProgramRun run;
  std::string no_table = test::MakeGif(4, 4, std::vector<uint8_t>(16), {});
  // Byte 10 holds the flags. Zero says there is no global colour table, and the 768 bytes from
  // offset 13 are the table itself, so what remains is a GIF with no colours at all.
  no_table[10] = 0;
  no_table.erase(13, 768);
  run.WriteFile("BAD.GIF", no_table);
  EXPECT_EQ(run.Start("3 D:\\NONE.GIF", {"Esc"}), 207) << run.Errors();
  EXPECT_EQ(run.Start("9 D:\\BAD.GIF", {"Esc"}), 207) << run.Errors();
  EXPECT_TRUE(run.Snapshots().empty());
}

// Code "0" (the animation player) has no handler yet and is not among these.
TEST(Program, ViewersWithoutVgaGive208) {
  ProgramRun run;
  run.WriteFile("ANY.GIF", test::MakeGif(4, 4, std::vector<uint8_t>(16), {}));
  // One small GIF serves every code, even those that read other formats: the missing VGA must be
  // reported before the file matters, with 208 and not the 207 of a failed load.
  for (const char* code : {"0", "1", "2", "3", "8"}) {
    EXPECT_EQ(run.Start(std::string(code) + " D:\\ANY.GIF", {"Esc"}, "video=ega"), 208)
        << code << ": " << run.Errors();
    EXPECT_TRUE(run.Snapshots().empty()) << code;
  }
}

TEST(Program, ScreenImagesInMode12hAnd13h) {
  ProgramRun run;
  std::vector<uint8_t> planes[4];
  // A 640 x 480 plane has 80 * 480 = 38400 bytes. The planes are filled with 11h, 22h, 44h and
  // 88h, so each pixel is set in exactly one of them.
  for (int p = 0; p < 4; ++p) planes[p].assign(38400, static_cast<uint8_t>(0x11 << p));
  uint8_t registers[16];
  Rgb colours[16];
  for (int i = 0; i < 16; ++i) {
    // The registers run 1, 5, 9 up to 61: all different, and none equal to its own number, so a
    // viewer that skipped the registers would show the wrong DAC entries.
    registers[i] = static_cast<uint8_t>(i * 4 + 1);
    colours[i] = test::PalColour(i, 3);
  }
  run.WriteFile("PLANES.SCR", test::MakeScreenImage16(0x12, planes, registers, colours));
  ASSERT_EQ(run.Start("1 D:\\PLANES.SCR", {"Esc"}), 0) << run.Errors();
  std::vector<Png> shots = run.Snapshots();
  ASSERT_EQ(shots.size(), 1u);
  ASSERT_EQ(shots[0].width, 640);
  ASSERT_EQ(shots[0].height, 480);
  // Plane p holds 11h << p: pixels 3 - p and 7 - p of each byte show colour 1 << p.
  for (int x = 0; x < 8; ++x) {
    // At x = 0 only plane 3 (88h) has bit 7 set, which gives colour 8. Its register holds 33, so
    // the snapshot must show index 33 with colour 8 of the file. Row 479 is the last, so the
    // planes must have been read to their ends.
    const int colour = 1 << (3 - x % 4);
    EXPECT_EQ(shots[0].at(x, 479), registers[colour]) << x;
    EXPECT_EQ(shots[0].palette[registers[colour]], DacRgb(colours[colour])) << x;
  }

  const std::vector<uint8_t> pixels = test::PatternPixels(320, 200);
  run.WriteFile("CHUNKY.SCR", test::MakeScreenImage256(pixels, test::PatternPalette(8)));
  ASSERT_EQ(run.Start("1 D:\\CHUNKY.SCR", {"Esc"}), 0) << run.Errors();
  shots = run.Snapshots();
  ASSERT_EQ(shots.size(), 1u);
  ASSERT_EQ(shots[0].width, 320);
  EXPECT_EQ(shots[0].indices, pixels);
  EXPECT_EQ(shots[0].palette[77], DacRgb(test::PalColour(77, 8)));
}

TEST(Program, BitPageStopsAtItsLastRowsAndColumn) {
  ProgramRun run;
  run.WriteFile("PAGE.BIT", test::MakeBitPage(700));
  // The page is 105 bytes wide and the screen shows 80, so the view can move 25 bytes, or 200
  // pixels, to the right. The presses are meant to exceed both limits.
  std::vector<std::string> keys(30, "Right");
  keys.insert(keys.end(), 10, "PgDn");
  keys.push_back("Esc");
  ASSERT_EQ(run.Start("8 D:\\PAGE.BIT", keys), 0) << run.Errors();
  const std::vector<Png> shots = run.Snapshots();
  ASSERT_FALSE(shots.empty());
  const Png& last = shots.back();
  ASSERT_EQ(last.width, 640);
  ASSERT_EQ(last.height, 480);
  // 700 rows: the lowest top is 218, the screen ends with row 697; bytes 25 to 104.
  int bad = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      // The leftmost pixel is the top bit: x = 0 reads bit 7 of byte 25, and x = 639 reads bit 0
      // of byte 104.
      const bool set = (test::BitPageByte(218 + y, 25 + x / 8) >> (7 - x % 8)) & 1;
      // Compares the colour shown and not the index, so the test does not depend on which palette
      // entry the viewer uses for white.
      bad += (last.palette[last.at(x, y)] == 0xFFFFFF) != set;
    }
  }
  EXPECT_EQ(bad, 0);
}

TEST(Program, PictureFromAnyExtensionWithASixteenColourPalette) {
  ProgramRun run;
  run.WriteFile("SUNSET.PIC", test::MakePic());
  run.WriteFile("SUNSET.PAL", test::MakePal(16, 5));
  // There is no SUNSET.GIF on the drive; the name only leads to the PIC and PAL files beside it.
  ASSERT_EQ(run.Start("2 D:\\SUNSET.GIF", {"Esc"}), 0) << run.Errors();
  const std::vector<Png> with_pal = run.Snapshots();
  ASSERT_EQ(with_pal.size(), 1u);
  ASSERT_EQ(with_pal[0].width, 320);
  int bad = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) bad += with_pal[0].at(x, y) != test::PatternPixel(x, y);
  }
  EXPECT_EQ(bad, 0);
  // The colours of a run without a palette file are the kit's defaults.
  run.WriteFile("ALONE.PIC", test::MakePic());
  // Without ALONE.PAL the viewer still shows the picture and ends with 0, which makes this run a
  // source for the default colours.
  ASSERT_EQ(run.Start("2 D:\\ALONE.XYZ", {"Esc"}), 0) << run.Errors();
  const std::vector<Png> plain = run.Snapshots();
  ASSERT_EQ(plain.size(), 1u);
  for (int c = 0; c < 256; ++c) {
    // The 16-colour file may change entries 0 to 15 only; from 16 on both runs must agree.
    EXPECT_EQ(with_pal[0].palette[c], c < 16 ? DacRgb(test::PalColour(c, 5)) : plain[0].palette[c])
        << c;
  }
}

// The animation's frames as the snapshots see them: frame 1, then frames 2 .. 4 over and
// over, each picture the one its frames draw.
TEST(Program, FliFramesReachTheSnapshots) {
  const std::vector<uint8_t> p[] = {test::PatternPicture(10), test::PatternPicture(11),
                                    test::PatternPicture(12)};
  const std::vector<uint8_t> black(64000, 0);
  const test::Bytes colours = test::PatternColours(2);
  // Four frames are written for a count of 3: the last one turns the third picture back into the
  // first, so that playing can go on with frame 2. The pictures therefore repeat p[0], p[1], p[2].
  const test::Bytes file = test::FliFile(
      3, 5,
      {test::Frame({test::ColourChunk({{0, colours}}), test::LineDeltaChunk(black, p[0])}),
       test::Frame({test::LineDeltaChunk(p[0], p[1])}),
       test::Frame({test::LineDeltaChunk(p[1], p[2])}),
       test::Frame({test::LineDeltaChunk(p[2], p[0])})});
  ProgramRun run;
  run.WriteFile("ANIM.FLI", test::AsString(file));
  // The extra wait sits in the key list and adds to the leading 400 ms, so about 900 ms pass
  // before Space ends the player.
  ASSERT_EQ(run.Start("0 D:\\ANIM.FLI", {"wait:500", "Space"}), 0) << run.Errors();
  const std::vector<Png> shots = run.Snapshots();
  // 900 / 70 is a little over 12 frames; asking for 10 leaves room for the start of the program.
  ASSERT_GE(shots.size(), 10u);  // 900 ms of frames of 70 ms
  for (size_t i = 0; i < shots.size(); ++i) {
    const std::vector<uint8_t>& want = p[i % 3];
    ASSERT_EQ(shots[i].width, 320);
    ASSERT_EQ(shots[i].indices, want) << "snapshot " << i;
    ASSERT_EQ(shots[i].palette.size(), 256u);
    // Byte 21 is the red of colour 7 (7 * 3), widened to 8 bits in the same way as in DacRgb.
    EXPECT_EQ(shots[i].palette[7] >> 16, uint32_t((colours[21] << 2) | (colours[21] >> 4)));
  }
}

}  // namespace
}  // namespace viewers
