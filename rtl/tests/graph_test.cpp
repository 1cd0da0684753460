// The graph library on a fresh machine: drivers, images and detection, the results of a
// failing start, the way back to the text mode, and the drawing primitives in the 256-colour
// linear mode and the 16-colour planar mode, read back from video memory.
#include "rtl/graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "platform/testing/temp_dir.h"
#include "platform/video/vga.h"
#include "rtl/graph_drivers.h"
#include "rtl/system.h"
#include "rtl/tests/machine_run_fixture.h"

namespace rtl {
namespace {

// Runs graphics calls inside an emulated machine and compares the BIOS mode, the result codes, the
// free heap and the pixels with the expected values. Pixels are mostly read straight from video
// memory, so a drawing error cannot hide behind a matching error in GetPixel. Tests make driver
// images known first and then call InitGraph, which writes to its driver and mode arguments, so
// these are set anew where a failed start has changed them. Reading GraphResult resets it, so a
// test stores or compares it once per expected failure. The drawing tests run the same body in
// both memory models.
class GraphTest : public MachineRunTest {
 protected:
  uint8_t Bda8(uint32_t off) { return machine_->memory().Read8(platform::kBdaBase + off); }
  uint8_t BiosMode() { return Bda8(0x49); }
  // The BIOS data area holds the number of the last row, so 24 there means 25 rows.
  int BiosRows() { return Bda8(0x84) + 1; }

  // A pixel as video memory holds it: in 16-colour modes the four plane bits, in mode 13h
  // the byte the processor reads.
  uint8_t Pixel(int x, int y) {
    // One byte per pixel without planes, so this mode has to be told apart before the plane lookup
    // below.
    if (BiosMode() == 0x13) return machine_->memory().Read8(0xA0000 + y * 320 + x);
    const platform::Vga& vga = machine_->Get<platform::Vga>();
    // The BIOS column count is also the number of bytes in a pixel row here: 80 for 640 pixels.
    // Pixel (10, 5) is in byte 5 * 80 + 1 = 401.
    size_t at = static_cast<size_t>(y * Bda8(0x4A) + x / 8);
    uint8_t value = 0;
    for (int p = 0; p < 4; ++p) {
      // The leftmost pixel is the highest bit, so x = 10 tests 0x80 >> 2 = 0x20. Plane p supplies
      // bit p of the colour.
      if (vga.plane(p)[at] & (0x80 >> (x & 7))) value |= 1 << p;
    }
    return value;
  }
  // Both corners count, so a span from 10 to 20 has 11 pixels. Tests often count a wider area as
  // well, which shows pixels drawn outside the shape.
  int CountColor(int x1, int y1, int x2, int y2, uint8_t color) {
    int n = 0;
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) n += Pixel(x, y) == color;
    }
    return n;
  }
};

// The engine's way of making the 320 x 200 x 256 driver known.
int16_t RegisterSvga256() {
  // Installing comes before registering, as an image whose name is not installed is refused. The
  // function given here answers mode 0 at detection, so with kDetect this driver is taken before
  // the built-in one.
  int16_t number = InstallDriver("SVGA256", [] { return int16_t{0}; });
  RegisterDriverImage(Svga256DriverImage());
  RegisterDriverImage(EgaVgaDriverImage());
  return number;
}

// --- drivers, detection and failing starts ----------------------------------------------------

TEST_F(GraphTest, DriversAreNumberedByNameAndLimited) {
  Run([] {
    EXPECT_EQ(InstallDriver("SVGA256", {}), kFirstInstalledDriver);
    EXPECT_EQ(InstallDriver("Svga16", {}), kFirstInstalledDriver + 1);
    EXPECT_EQ(InstallDriver("svga256", {}), kFirstInstalledDriver);  // known name
    EXPECT_EQ(InstallDriver("egavga", {}), kVgaDriver);
    // A failure is returned as the negative error number in place of a driver number, and it is
    // left for GraphResult too.
    EXPECT_EQ(InstallDriver("", {}), static_cast<int16_t>(GraphError::kInvalidDriver));
    EXPECT_EQ(GraphResult(), GraphError::kInvalidDriver);
    // Two drivers are installed already, so counting from 2 fills the table and ONEMORE is the
    // first one too many.
    for (int i = 2; i < kMaxInstalledDrivers; ++i) InstallDriver("D" + std::to_string(i), {});
    EXPECT_EQ(InstallDriver("ONEMORE", {}), static_cast<int16_t>(GraphError::kTooManyDrivers));
    EXPECT_EQ(GraphResult(), GraphError::kTooManyDrivers);
    EXPECT_EQ(GraphResult(), GraphError::kOk);  // reading the result resets it
    EXPECT_EQ(GraphErrorMsg(GraphError::kNotDetected), "Graphics hardware not detected");
  });
}

TEST_F(GraphTest, ImagesThatDoNotValidateAreRefused) {
  // As the changes below show, byte 4 is the version, byte 5 the number of modes, the name starts
  // at byte 6 and byte 15 is the check byte. The one mode record fills bytes 16 to 23.
  std::vector<uint8_t> good = BuildDriverImage(
      "SVGA256", std::array{DriverMode{0x13, MemoryModel::kLinear256, 320, 200, 8333}});
  // Changes that keep the check byte right unless the row is about the check byte.
  auto fix = [](std::vector<uint8_t> b) {
    uint8_t sum = 0;
    // All bytes together must add up to 0 modulo 256. Byte 15 is left out because it still holds
    // the old check value; if the others sum to 0xFD, the new one is 0x03.
    for (size_t i = 0; i < b.size(); ++i) sum = static_cast<uint8_t>(sum + (i == 15 ? 0 : b[i]));
    b[15] = static_cast<uint8_t>(-sum);
    return b;
  };
  struct Case {
    const char* what;
    std::function<std::vector<uint8_t>(std::vector<uint8_t>)> change;
  } cases[] = {
      {"signature",
       [&](auto b) {
         b[0] = 'X';
         return fix(b);
       }},
      {"version",
       [&](auto b) {
         b[4] = 2;
         return fix(b);
       }},
      {"no modes",
       [&](auto b) {
         b[5] = 0;
         return fix(b);
       }},
      {"17 modes",
       [&](auto b) {
         b[5] = 17;
         return fix(b);
       }},
      {"mode records cut off",
       [&](auto b) {
         // The record ends at byte 23, so a length of 20 leaves half of it.
         b.resize(20);
         return fix(b);
       }},
      {"header cut off",
       [&](auto b) {
         // No fix here: byte 15 is gone after the cut, and fix would write past the end of the
         // vector.
         b.resize(10);
         return b;
       }},
      {"check byte",
       [&](auto b) {
         // Flipping one bit always changes the sum. Calling fix would put it right again and the
         // case would test nothing.
         b[15] ^= 1;
         return b;
       }},
      {"blank inside the name",
       [&](auto b) {
         // Turns SVGA256 into "S GA256".
         b[7] = ' ';
         return fix(b);
       }},
      {"lower-case name",
       [&](auto b) {
         b[6] = 's';
         return fix(b);
       }},
      {"unknown memory model",
       [&](auto b) {
         b[17] = 2;
         return fix(b);
       }},
      {"unknown BIOS mode",
       [&](auto b) {
         b[16] = 0x55;
         return fix(b);
       }},
      {"model not the mode's",
       [&](auto b) {
         b[17] = 0;
         return fix(b);
       }},
      {"size not the mode's",
       [&](auto b) {
         // Words are stored low byte first, so 0 and 1 make a height of 256.
         b[20] = 0;
         b[21] = 1;
         return fix(b);
       }},  // 320 x 256
      {"no aspect",
       [&](auto b) {
         b[22] = 0;
         b[23] = 0;
         return fix(b);
       }},
      {"name not installed",
       [&](auto) {
         // This image is well formed; it fails because no driver called OTHER has been installed.
         return BuildDriverImage(
             "OTHER", std::array{DriverMode{0x13, MemoryModel::kLinear256, 320, 200, 8333}});
       }},
  };
  Run([&] {
    // With the name known, the rows that keep it intact have to fail for the reason they are
    // labelled with.
    InstallDriver("SVGA256", {});
    for (const Case& c : cases) {
      // change takes its vector by value, so each row starts from the unchanged good image.
      EXPECT_EQ(RegisterDriverImage(c.change(good)),
                static_cast<int16_t>(GraphError::kInvalidDriver))
          << c.what;
      EXPECT_EQ(GraphResult(), GraphError::kInvalidDriver) << c.what;
    }
    // The extra bytes count towards the sum, so fix runs after they are added.
    std::vector<uint8_t> with_code = fix([&] {
      auto b = good;
      b.insert(b.end(), {0x90, 0x90, 0xCB});  // a driver's own bytes after the modes
      return b;
    }());
    EXPECT_EQ(RegisterDriverImage(with_code), kFirstInstalledDriver);
    EXPECT_EQ(GraphResult(), GraphError::kOk);
  });
}

TEST_F(GraphTest, BuiltInImagesOfferTheirModes) {
  DriverImage image;
  // ASSERT, since image.modes is indexed below and a failed parse may leave it without entries.
  ASSERT_TRUE(ParseDriverImage(EgaVgaDriverImage(), image));
  EXPECT_EQ(image.name, "EGAVGA");
  // Modes 0 to 2, so mode 3 in the test of failing starts is the first one past the driver's.
  ASSERT_EQ(image.modes.size(), 3u);
  EXPECT_EQ(image.modes[2].bios_mode, 0x12);
  EXPECT_EQ(image.modes[2].width, 640);
  EXPECT_EQ(image.modes[2].height, 480);
  ASSERT_TRUE(ParseDriverImage(Svga256DriverImage(), image));
  EXPECT_EQ(image.name, "SVGA256");
  EXPECT_EQ(image.modes[0].bios_mode, 0x13);
  EXPECT_EQ(image.modes[0].model, MemoryModel::kLinear256);
  for (auto bytes : {Svga16DriverImage(), Svga32kDriverImage(), Twk256DriverImage(),
                     Twk16DriverImage(), SvgaS3DriverImage()}) {
    EXPECT_TRUE(ParseDriverImage(bytes, image));
  }
}

TEST_F(GraphTest, FailingStartsLeaveTheTextScreen) {
  struct Case {
    const char* what;
    int16_t driver, mode;
    GraphError result;
  } cases[] = {
      {"unknown number", 42, 0, GraphError::kInvalidDriver},
      {"number below the built-in", 1, 0, GraphError::kInvalidDriver},
      {"mode past the driver's", kVgaDriver, 3, GraphError::kInvalidMode},
      {"negative mode", kVgaDriver, -1, GraphError::kInvalidMode},
      {"installed, no image, no file", kFirstInstalledDriver + 1, 0, GraphError::kFileNotFound},
  };
  Run([&] {
    // The order gives the numbers: SVGA256 becomes kFirstInstalledDriver and SVGA16 the one after
    // it, which the last row uses.
    RegisterSvga256();
    InstallDriver("SVGA16", [] { return int16_t{5}; });
    // Measured after the drivers are set up, so a difference later on can only come from
    // InitGraph.
    uint32_t heap = MemAvail();
    for (const Case& c : cases) {
      // InitGraph writes its arguments, and the table row is const, so copies are passed.
      int16_t driver = c.driver, mode = c.mode;
      InitGraph(driver, mode, "");
      EXPECT_EQ(GraphResult(), c.result) << c.what;
      EXPECT_EQ(driver, static_cast<int16_t>(c.result)) << c.what;
      EXPECT_FALSE(GraphActive()) << c.what;
      EXPECT_EQ(BiosMode(), 3) << c.what;
      EXPECT_EQ(MemAvail(), heap) << c.what;
    }
    // Drawing without graphics does nothing and says so.
    Bar(0, 0, 10, 10);
    EXPECT_EQ(GraphResult(), GraphError::kNoInitGraph);
  });
  // The top left cell still holds a blank (0x20) in attribute 0x07, so neither the failed starts
  // nor Bar wrote to the screen there.
  EXPECT_EQ(machine_->memory().Read16(0xB8000), 0x0720);
}

TEST_F(GraphTest, ModesNeedTheirAdapter) {
  struct Case {
    const char* profile;
    int16_t driver, mode;  // kDetect: what detection gives
    GraphError result;
    // After a failure the driver comes back as -2, the number of kNotDetected, and the mode as it
    // was passed. With kDetect both are filled in: mode 2 on a VGA, but mode 1 on an EGA, which
    // has no 640 x 480.
    int16_t driver_used, mode_used;
    uint8_t bios_mode;
  } cases[] = {
      {"", kDetect, 0, GraphError::kOk, kVgaDriver, kVga640x480, 0x12},
      {"video=ega", kDetect, 0, GraphError::kOk, kVgaDriver, 1, 0x10},
      {"video=ega", kVgaDriver, kVga640x480, GraphError::kNotDetected, -2, 2, 0x03},
      {"video=ega", kFirstInstalledDriver, 0, GraphError::kNotDetected, -2, 0, 0x03},
      {"video=mcga", kFirstInstalledDriver, 0, GraphError::kOk, kFirstInstalledDriver, 0, 0x13},
      {"video=mcga", kVgaDriver, kVga640x480, GraphError::kNotDetected, -2, 2, 0x03},
      {"video=cga", kDetect, 0, GraphError::kNotDetected, -2, 0, 0x03},
  };
  for (const Case& c : cases) {
    Start(c.profile);
    Run([&] {
      // An installed driver that always answers would win the detection.
      if (c.driver == kFirstInstalledDriver) RegisterSvga256();
      // Registered for all rows, so a refusal of the built-in driver comes from the adapter and
      // not from a missing image.
      RegisterDriverImage(EgaVgaDriverImage());
      int16_t driver = c.driver, mode = c.mode;
      InitGraph(driver, mode, "");
      EXPECT_EQ(GraphResult(), c.result) << c.profile << " " << c.driver;
      EXPECT_EQ(driver, c.driver_used) << c.profile << " " << c.driver;
      EXPECT_EQ(mode, c.mode_used) << c.profile << " " << c.driver;
      EXPECT_EQ(BiosMode(), c.bios_mode) << c.profile << " " << c.driver;
      CloseGraph();
    });
  }
}

TEST_F(GraphTest, DetectionAsksInstalledDriversInOrderFirst) {
  Run([] {
    // A negative answer means the driver's hardware is not there, and the search goes on to
    // SVGA256, whose 0 is a mode number. LATER would answer too, but comes after it.
    InstallDriver("ABSENT", [] { return int16_t{-1}; });
    int16_t second = InstallDriver("SVGA256", [] { return int16_t{0}; });
    InstallDriver("LATER", [] { return int16_t{1}; });
    RegisterDriverImage(Svga256DriverImage());
    // The 7 must be replaced by the mode the detecting function returned, which is 0.
    int16_t driver = kDetect, mode = 7;
    InitGraph(driver, mode, "");
    EXPECT_EQ(GraphResult(), GraphError::kOk);
    EXPECT_EQ(driver, second);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(GetMaxX(), 319);
    EXPECT_EQ(GetMaxY(), 199);
    EXPECT_EQ(GetMaxColor(), 255);
    CloseGraph();
    // An earlier failure does not count against a start.
    SetLineStyle(LineStyle::kSolid, 0, 2);
    // driver and mode still hold the SVGA256 number and 0, so this start names its driver instead
    // of detecting one. The failure of SetLineStyle is left unread, because reading it would reset
    // it.
    InitGraph(driver, mode, "");
    EXPECT_EQ(GraphResult(), GraphError::kOk);
    CloseGraph();
  });
}

TEST_F(GraphTest, DriverFilesComeFromTheGraphicsPath) {
  platform::testing::TempDir dir;
  std::span<const uint8_t> image = Svga16DriverImage();
  dir.WriteFile("DRV/SVGA16.GDR", std::string(image.begin(), image.end()));
  // The file exists but does not parse, so the result has to be kInvalidDriver, unlike the
  // kFileNotFound of a directory without the file.
  dir.WriteFile("BAD/SVGA16.GDR", "GDRV but nothing a driver needs");
  Start();
  // The drive is mapped before the run, since InitGraph looks the graphics path up through DOS.
  ASSERT_TRUE(machine_->Get<platform::Dos>().MapDrive('C', dir.path()));
  Run([&] {
    // No image is registered for this name, which makes InitGraph load SVGA16.GDR from the path.
    int16_t number = InstallDriver("SVGA16", {});
    int16_t driver = number, mode = 3;
    InitGraph(driver, mode, "C:\\BAD");
    EXPECT_EQ(GraphResult(), GraphError::kInvalidDriver);
    // The failed start left the error number in driver, so the number is set again before the next
    // try.
    driver = number;
    InitGraph(driver, mode, "C:\\NONE\\");
    EXPECT_EQ(GraphResult(), GraphError::kFileNotFound);
    EXPECT_TRUE(IoChecking());  // the library's own checks leave the program's alone
    driver = number;
    InitGraph(driver, mode, "C:\\DRV");
    EXPECT_EQ(GraphResult(), GraphError::kOk);
    EXPECT_EQ(BiosMode(), 0x12);
    EXPECT_EQ(GraphPath(), "C:\\DRV");
    CloseGraph();
  });
  // A missing driver file must end in a graph result and not stop the program with an I/O error.
  EXPECT_EQ(run_->errors(), "");
}

TEST_F(GraphTest, NoHeapForTheWorkArea) {
  // Set as the last step of the body. If the run time stopped the program for lack of heap, the
  // checks before it might never run, and this flag would show it.
  bool tried = false;
  Run([&] {
    RegisterDriverImage(EgaVgaDriverImage());
    // The vector owns the charges until the body ends. If they were dropped inside the loop, the
    // heap would be free again and InitGraph would succeed.
    std::vector<HeapCharge> taken;  // the heap, down to less than the work area
    while (auto block = TryChargeMem(1024)) taken.push_back(std::move(*block));
    int16_t driver = kVgaDriver, mode = kVga640x480;
    InitGraph(driver, mode, "");
    EXPECT_EQ(GraphResult(), GraphError::kNoMemory);
    EXPECT_EQ(BiosMode(), 3);
    tried = true;
  });
  EXPECT_TRUE(tried);
  EXPECT_EQ(run_->errors(), "");
}

TEST_F(GraphTest, CloseGraphGoesBackToTheTextModeAndItsRows) {
  struct Case {
    const char* profile;
    uint8_t text_mode;
    int rows;
  } cases[] = {{"", 0x03, 25}, {"rows=50", 0x03, 50}, {"rows=28", 0x03, 28}, {"", 0x01, 25}};
  for (const Case& c : cases) {
    Start(c.profile);
    Run([&] {
      // The machine starts in mode 3, so this changes it for the last row alone. AH is 0, the BIOS
      // call that sets the mode in AL, here the 40-column text mode 1.
      if (BiosMode() != c.text_mode) {
        platform::Regs r;
        r.ax = c.text_mode;
        machine_->Int(0x10, r);
      }
      uint32_t heap = MemAvail();
      int16_t svga = RegisterSvga256();
      // One linear and one planar driver in turn, so the second start also shows that the first
      // close left nothing behind.
      for (int16_t d : {svga, kVgaDriver}) {
        int16_t driver = d, mode = d == svga ? 0 : kVga640x480;
        InitGraph(driver, mode, "");
        ASSERT_EQ(GraphResult(), GraphError::kOk);
        EXPECT_TRUE(GraphActive());
        // InitGraph takes its work area from the heap, and CloseGraph has to give back all of it,
        // as the comparison below demands.
        EXPECT_LT(MemAvail(), heap);
        CloseGraph();
        EXPECT_FALSE(GraphActive());
        EXPECT_EQ(BiosMode(), c.text_mode) << c.profile;
        // Setting text mode 3 by itself gives 25 rows, so the 28 and 50 rows come back only if
        // CloseGraph restores more than the mode number.
        EXPECT_EQ(BiosRows(), c.rows) << c.profile;
        EXPECT_EQ(MemAvail(), heap);
      }
      CloseGraph();  // nothing to close
      EXPECT_EQ(BiosMode(), c.text_mode);
    });
  }
}

TEST_F(GraphTest, InitGraphAgainChangesTheModeAndKeepsTheTextMode) {
  Run([&] {
    int16_t svga = RegisterSvga256();
    int16_t driver = kVgaDriver, mode = kVga640x480;
    InitGraph(driver, mode, "");
    driver = svga;
    mode = 0;
    // Started while graphics is on. If this call took the present mode as the one to go back to,
    // CloseGraph would end in mode 12h instead of 3.
    InitGraph(driver, mode, "");
    EXPECT_EQ(BiosMode(), 0x13);
    CloseGraph();
    EXPECT_EQ(BiosMode(), 0x03);
  });
}

// --- drawing, in both memory models ----------------------------------------------------------

struct ModeCase {
  const char* name;
  // True selects the 640 x 480 mode with four bit planes, false the 320 x 200 mode with a byte per
  // pixel.
  bool planar;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ModeCase. Failures then show the name instead of raw bytes.
void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << c.name;
}

// Coordinates in these tests have to fit 320 x 200, the smaller of the two screens, unless
// clipping is what they check.
class GraphDrawTest : public GraphTest, public ::testing::WithParamInterface<ModeCase> {
 protected:
  // Runs body in graphics: 640 x 480 x 16 or 320 x 200 x 256.
  void Draw(const std::function<void()>& body) {
    Run([&] {
      int16_t svga = RegisterSvga256();
      int16_t driver = GetParam().planar ? kVgaDriver : svga;
      int16_t mode = GetParam().planar ? kVga640x480 : 0;
      InitGraph(driver, mode, "");
      // ASSERT leaves the lambda, so body does not draw on a text screen after a failed start.
      ASSERT_EQ(GraphResult(), GraphError::kOk);
      body();
      // A body that provokes a failure must read GraphResult itself, or that failure is reported
      // here.
      EXPECT_EQ(GraphResult(), GraphError::kOk);
    });
  }
};

TEST_P(GraphDrawTest, LinesSolidStyledAndThick) {
  Draw([&] {
    SetColor(5);
    Line(10, 10, 20, 10);
    EXPECT_EQ(CountColor(10, 10, 20, 10, 5), 11);
    EXPECT_EQ(Pixel(9, 10), 0);
    EXPECT_EQ(Pixel(21, 10), 0);
    // Drawn from the lower right end up, which must give the same six pixels; the count over the
    // wider square shows that no others are set.
    Line(35, 35, 30, 30);
    for (int i = 0; i <= 5; ++i) EXPECT_EQ(Pixel(30 + i, 30 + i), 5) << i;
    EXPECT_EQ(CountColor(29, 29, 36, 36, 5), 6);

    SetLineStyle(LineStyle::kDotted, 0, kNormWidth);
    Line(0, 50, 15, 50);
    for (int x = 0; x <= 15; ++x) EXPECT_EQ(Pixel(x, 50), x % 2 == 0 ? 5 : 0) << x;
    // The highest bit of the pattern is the first pixel: 0xF000 draws 4 pixels, skips 12 and
    // starts again at x = 16.
    SetLineStyle(LineStyle::kUser, 0xF000, kNormWidth);
    EXPECT_EQ(GetLineSettings().pattern, 0xF000);
    Line(0, 60, 31, 60);
    for (int x = 0; x <= 31; ++x) EXPECT_EQ(Pixel(x, 60), x % 16 < 4 ? 5 : 0) << x;

    SetLineStyle(LineStyle::kSolid, 0, kThickWidth);
    Line(10, 100, 20, 100);  // across y: rows 99-101
    // 11 columns times 3 rows. The rows on either side, 98 and 102, must stay empty.
    EXPECT_EQ(CountColor(10, 99, 20, 101, 5), 33);
    EXPECT_EQ(CountColor(10, 98, 20, 98, 5) + CountColor(10, 102, 20, 102, 5), 0);
    Line(50, 100, 50, 120);  // across x: columns 49-51
    EXPECT_EQ(CountColor(49, 100, 51, 120, 5), 63);
    EXPECT_EQ(CountColor(48, 100, 48, 120, 5) + CountColor(52, 100, 52, 120, 5), 0);
    // A thickness of 2 is refused and the earlier setting stays in force. Reading the result here
    // also clears it for the check at the end of Draw.
    SetLineStyle(LineStyle::kSolid, 0, 2);
    EXPECT_EQ(GraphResult(), GraphError::kError);
    EXPECT_EQ(GetLineSettings().thickness, kThickWidth);

    SetLineStyle(LineStyle::kSolid, 0, kNormWidth);
    MoveTo(70, 5);
    LineTo(80, 5);
    LineRel(0, 4);
    EXPECT_EQ(GetX(), 80);
    EXPECT_EQ(GetY(), 9);
    // 11 pixels across and 4 more down, with the corner at (80, 5) counted once.
    EXPECT_EQ(CountColor(70, 5, 80, 9, 5), 15);
  });
}

TEST_P(GraphDrawTest, BarsFillBothCornersWithPatternsOfTheScreen) {
  Draw([&] {
    SetFillStyle(FillPattern::kSolid, 3);
    Bar(20, 10, 10, 5);  // corners in any order
    // Columns 10 to 20 and rows 5 to 10 make 11 * 6 = 66. The same count over an area one pixel
    // wider all round shows that nothing spills over.
    EXPECT_EQ(CountColor(10, 5, 20, 10, 3), 66);
    EXPECT_EQ(CountColor(9, 4, 21, 11, 3), 66);

    SetFillStyle(FillPattern::kEmpty, 3);  // the background only
    Bar(10, 5, 12, 5);
    EXPECT_EQ(CountColor(10, 5, 12, 5, 0), 3);

    SetFillStyle(FillPattern::kCheckered, 4);
    Bar(0, 20, 7, 21);
    for (int x = 0; x <= 7; ++x) {
      EXPECT_EQ(Pixel(x, 20), x % 2 == 0 ? 4 : 0) << x;
      EXPECT_EQ(Pixel(x, 21), x % 2 == 1 ? 4 : 0) << x;
    }
    // The pattern belongs to the screen: a viewport at an odd column does not shift it.
    SetViewPort(41, 0, 100, 100, true);
    // Viewport column 0 is screen column 41, which is odd and so stays empty in the even row 20;
    // column 42 gets the colour.
    Bar(0, 20, 3, 20);
    EXPECT_EQ(Pixel(41, 20), 0);
    EXPECT_EQ(Pixel(42, 20), 4);

    // A byte is one row of eight pixels with the highest bit on the left: 0xF0 sets columns 8 to
    // 11 of the bar and 0x0F columns 12 to 15.
    FillPatternBits bits = {0xF0, 0x0F, 0, 0, 0, 0, 0, 0};
    SetFillPattern(bits, 6);
    EXPECT_EQ(GetFillSettings().pattern, FillPattern::kUser);
    // Bar coordinates count from the viewport, so it goes back to the whole screen before the bar
    // is drawn at (8, 32).
    SetViewPort(0, 0, GetMaxX(), GetMaxY(), true);
    Bar(8, 32, 15, 33);  // rows 32, 33 are pattern rows 0, 1
    EXPECT_EQ(CountColor(8, 32, 11, 32, 6) + CountColor(12, 33, 15, 33, 6), 8);
    EXPECT_EQ(CountColor(12, 32, 15, 32, 0) + CountColor(8, 33, 11, 33, 0), 8);
  });
}

TEST_P(GraphDrawTest, TheViewportClipsEveryPixel) {
  Draw([&] {
    SetViewPort(10, 10, 49, 39, true);
    SetColor(7);
    Rectangle(0, 0, 100, 100);  // only its top and left edges fall inside
    EXPECT_EQ(Pixel(10, 10), 7);
    EXPECT_EQ(Pixel(49, 10), 7);
    EXPECT_EQ(Pixel(50, 10), 0);
    EXPECT_EQ(Pixel(10, 39), 7);
    EXPECT_EQ(Pixel(10, 40), 0);
    // 40 pixels of the top edge and 30 of the left one, less the corner they share: 69.
    EXPECT_EQ(CountColor(0, 0, 100, 100, 7), 40 + 30 - 1);

    SetFillStyle(FillPattern::kSolid, 2);
    Bar(-10, -10, 500, 500);
    EXPECT_EQ(CountColor(10, 10, 49, 39, 2), 40 * 30);
    EXPECT_EQ(CountColor(0, 0, 60, 50, 2), 40 * 30);
    // Would be screen pixel (9, 10), one column left of the viewport.
    PutPixel(-1, 0, 9);
    EXPECT_EQ(Pixel(9, 10), 0);
    SetColor(9);
    Circle(0, 0, 15);  // three quarters outside
    // Viewport row 5 is screen row 15. Both ends lie far outside, so clipping has to keep the
    // middle part and not drop the line.
    Line(-1000, 5, 1000, 5);
    EXPECT_EQ(Pixel(9, 15), 0);
    EXPECT_EQ(Pixel(50, 15), 0);
    EXPECT_EQ(Pixel(10, 15), 9);

    // Without clipping the viewport only moves the origin; the screen still bounds.
    SetViewPort(10, 10, 49, 39, false);
    SetColor(1);
    // Runs from (10, 70) to (70, 70) on the screen, below the viewport, and is still drawn.
    Line(0, 60, 60, 60);
    EXPECT_EQ(Pixel(70, 70), 1);
    // Screen columns -10 to 0, so just the last pixel is on the screen.
    Line(-20, 0, -10, 0);
    EXPECT_EQ(Pixel(0, 10), 1);
    Line(GetMaxX() - 20, 0, 100000, 0);  // ends beyond the screen
    EXPECT_EQ(Pixel(GetMaxX(), 10), 1);
    EXPECT_EQ(GetPixel(60, 60), 1u);

    SetViewPort(10, 10, 49, 39, true);
    EXPECT_EQ(GetPixel(-1, 5), 0u);  // outside the clipping viewport
    EXPECT_EQ(GetPixel(0, 0), 2u);
    // The right edge is left of the left one, so the call fails and the viewport before it stays,
    // as x2 = 49 shows.
    SetViewPort(5, 5, 4, 4, true);
    EXPECT_EQ(GraphResult(), GraphError::kError);
    EXPECT_EQ(GetViewPort().x2, 49);
    ClearViewPort();
    EXPECT_EQ(CountColor(10, 10, 49, 39, 0), 40 * 30);
    // This pixel is outside the viewport, so ClearViewPort must not touch it.
    EXPECT_EQ(Pixel(70, 70), 1);
  });
}

TEST_P(GraphDrawTest, FloodFillStopsAtTheBorderColourOnly) {
  Draw([&] {
    SetColor(2);
    Rectangle(10, 10, 40, 30);
    Line(25, 10, 25, 27);  // a wall with a gap at the bottom: a U-shaped area
    PutPixel(15, 15, 5);   // not the border colour: filled over
    SetFillStyle(FillPattern::kSolid, 6);
    FloodFill(12, 12, 2);
    // The inside is 29 columns by 19 rows, and the wall takes rows 11 to 27 of it, which is 17
    // pixels: 551 - 17 = 534. Pixel (15, 15) is included, since colour 5 does not stop the fill.
    EXPECT_EQ(CountColor(11, 11, 39, 29, 6), 29 * 19 - 17);  // all but the wall
    EXPECT_EQ(Pixel(30, 20), 6);                             // through the gap
    // The frame has two rows of 31 and two columns of 19 between them, 100 pixels, and the wall
    // adds 17. A fill that painted over its border would lower this.
    EXPECT_EQ(CountColor(10, 10, 40, 30, 2), 31 * 2 + 19 * 2 + 17);
    EXPECT_EQ(CountColor(0, 0, 60, 9, 0) + CountColor(0, 31, 60, 40, 0), 61 * 10 * 2);

    FloodFill(10, 10, 2);  // on the border: nothing
    FloodFill(-5, 0, 2);   // outside: nothing
    EXPECT_EQ(Pixel(5, 5), 0);

    // A patterned fill whose pixels equal neither colour still stays inside.
    SetColor(3);
    Rectangle(100, 100, 120, 110);
    SetFillStyle(FillPattern::kThinRising, 3);
    FloodFill(110, 105, 3);
    // How many pixels get the colour depends on the pattern, so some are enough here. The two
    // checks after it look at the area around the frame, where a leak would show.
    EXPECT_GT(CountColor(101, 101, 119, 109, 3), 0);
    EXPECT_EQ(CountColor(90, 90, 130, 99, 3) + CountColor(90, 111, 130, 120, 3), 0);
    EXPECT_EQ(CountColor(90, 100, 99, 110, 3) + CountColor(121, 100, 130, 110, 3), 0);

    // The clipping viewport bounds the fill as a border would.
    SetViewPort(200, 50, 219, 59, true);
    SetFillStyle(FillPattern::kSolid, 4);
    // Nothing in the viewport has the border colour 15, so its edges alone hold the fill: 20 * 10
    // pixels, starting from screen point (203, 53).
    FloodFill(3, 3, 15);
    EXPECT_EQ(CountColor(199, 49, 220, 60, 4), 20 * 10);
  });
}

TEST_P(GraphDrawTest, Bar3DDrawsItsFrontSideAndTop) {
  Draw([&] {
    SetColor(15);
    SetFillStyle(FillPattern::kSolid, 8);
    // The back is the front moved 8 pixels to the right and 8 up, so corner (60, 50) goes to (68,
    // 42) and the top edge from row 40 to row 32.
    Bar3D(40, 40, 60, 50, 8, true);
    EXPECT_EQ(Pixel(50, 45), 8);
    EXPECT_EQ(Pixel(40, 40), 15);
    EXPECT_EQ(Pixel(60, 50), 15);
    EXPECT_EQ(Pixel(64, 46), 15);  // side: (60, 50) to (68, 42)
    EXPECT_EQ(Pixel(68, 36), 15);  // back edge: (68, 42) to (68, 32)
    EXPECT_EQ(Pixel(55, 32), 15);  // top back edge
    EXPECT_EQ(Pixel(44, 36), 15);  // top left: (40, 40) to (48, 32)
    EXPECT_EQ(Pixel(64, 36), 15);  // top right: (60, 40) to (68, 32)
    EXPECT_EQ(Pixel(55, 36), 0);   // the top face is not filled

    Bar3D(140, 40, 160, 50, 8, false);
    // Without a top the side face is still drawn, its back edge at x = 160 + 8. What is missing is
    // the back edge in row 32 and the slanted line at the left.
    EXPECT_EQ(Pixel(168, 36), 15);
    EXPECT_EQ(Pixel(155, 32), 0);
    EXPECT_EQ(Pixel(144, 36), 0);
  });
}

TEST_P(GraphDrawTest, ArcsFollowTheAspectRatio) {
  Draw([&] {
    uint16_t xasp = 0, yasp = 0;
    GetAspectRatio(xasp, yasp);
    // Radii are given in columns. Pixels of the 320 x 200 screen are taller than wide, so 17 rows
    // look as long as 20 columns; 640 x 480 has square ones.
    int ry = static_cast<int>(std::lround(20.0 * xasp / yasp));
    EXPECT_EQ(ry, GetParam().planar ? 20 : 17);
    SetColor(12);
    // Angles start at the right and go counter-clockwise, so 0 is (120, 100) and 90 is straight up
    // at row 100 - ry, as y grows downwards.
    Arc(100, 100, 0, 90, 20);
    EXPECT_EQ(Pixel(120, 100), 12);
    EXPECT_EQ(Pixel(100, 100 - ry), 12);
    EXPECT_EQ(Pixel(80, 100), 0);
    EXPECT_EQ(Pixel(100, 100 + ry), 0);
    ArcCoords arc = LastArc();
    EXPECT_EQ(arc.x_start, 120);
    EXPECT_EQ(arc.y_start, 100);
    EXPECT_EQ(arc.x_end, 100);
    EXPECT_EQ(arc.y_end, 100 - ry);

    // The end is smaller than the start, so the arc passes through 0: it covers the bottom and the
    // right but not the left at 180 degrees.
    Arc(100, 100, 270, 45, 20);  // through 0
    EXPECT_EQ(Pixel(100, 100 + ry), 12);
    EXPECT_EQ(Pixel(80, 100), 0);

    SetLineStyle(LineStyle::kSolid, 0, kThickWidth);
    Circle(200, 100, 20);
    // A thick circle covers one pixel on either side of its radius, here 19 to 21.
    for (int dx : {19, 20, 21}) {
      EXPECT_EQ(Pixel(200 + dx, 100), 12) << dx;
      EXPECT_EQ(Pixel(200 - dx, 100), 12) << dx;
    }
    EXPECT_EQ(Pixel(200, 100), 0);

    // The thin line comes back first, or the pie's outline would be three pixels wide.
    SetLineStyle(LineStyle::kSolid, 0, kNormWidth);
    SetFillStyle(FillPattern::kSolid, 3);
    PieSlice(100, 150, 0, 90, 20);
    EXPECT_EQ(Pixel(105, 145), 3);  // inside the quarter
    EXPECT_EQ(Pixel(95, 145), 0);   // the other quarters stay empty
    EXPECT_EQ(Pixel(105, 155), 0);
    EXPECT_EQ(Pixel(110, 150), 12);  // the radius along 0 degrees
  });
}

TEST_P(GraphDrawTest, BackgroundAndClearing) {
  Draw([&] {
    SetColor(1);
    Bar(0, 0, 30, 30);
    SetBkColor(9);
    ClearDevice();
    const platform::Vga& vga = machine_->Get<platform::Vga>();
    // In the planar mode the background stays pixel value 0 and the palette makes it look like
    // colour 9. In the 256-colour mode ClearDevice writes the 9 into the pixels.
    if (GetParam().planar) {
      EXPECT_EQ(CountColor(0, 0, 30, 30, 0), 31 * 31);
      EXPECT_EQ(vga.attr(0), 0x39);  // palette register 0 shows colour 9
    } else {
      EXPECT_EQ(CountColor(0, 0, 30, 30, 9), 31 * 31);
    }
    EXPECT_EQ(GetBkColor(), 9);
  });
}

TEST_P(GraphDrawTest, BitmapTextIsPlacedByItsJustification) {
  Draw([&] {
    SetColor(14);
    EXPECT_EQ(TextWidth("AB"), 16);
    EXPECT_EQ(TextHeight("AB"), 8);
    OutTextXY(10, 10, "H");
    // How many pixels the letter sets depends on the font, so a lower bound is used; the check
    // after it makes sure that they stay in the 8 x 8 cell.
    EXPECT_GT(CountColor(10, 10, 17, 17, 14), 10);
    EXPECT_EQ(CountColor(0, 0, 40, 9, 14) + CountColor(18, 10, 40, 30, 14), 0);

    SetTextStyle(kDefaultFont, kHorizDir, 2);
    EXPECT_EQ(TextWidth("AB"), 32);
    SetTextJustify(HorizJustify::kRight, VertJustify::kBottom);
    // At size 2 the text is 32 x 16 pixels. Right and bottom justification make (100, 60) its last
    // pixel, so it covers columns 69 to 100 and rows 45 to 60.
    OutTextXY(100, 60, "HH");  // ends at (100, 60)
    EXPECT_GT(CountColor(69, 45, 100, 60, 14), 20);
    EXPECT_EQ(CountColor(101, 40, 120, 70, 14) + CountColor(60, 61, 120, 70, 14), 0);

    SetTextStyle(3, kHorizDir, 1);  // no SANS.CHR in the graphics path
    EXPECT_EQ(GraphResult(), GraphError::kFileNotFound);
    EXPECT_EQ(GetTextSettings().font, kDefaultFont);

    SetTextJustify(HorizJustify::kLeft, VertJustify::kTop);
    MoveTo(5, 100);
    OutText("abc");
    // Three characters of 8 pixels. The size is 1 here although it was 2 before, so the call with
    // the missing font still set the size and fell back in the font alone.
    EXPECT_EQ(GetX(), 5 + 24);
  });
}

// The names become the last part of the test names. GoogleTest allows letters, digits and
// underscores there and wants them unique.
INSTANTIATE_TEST_SUITE_P(Modes, GraphDrawTest,
                         ::testing::Values(ModeCase{"Linear256", false},
                                           ModeCase{"Planar16", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the planar driver and programs that write video memory themselves ---------------------

TEST_F(GraphTest, PlanarWritesKeepTheirNeighboursAndLeaveTheBiosState) {
  Run([&] {
    RegisterDriverImage(EgaVgaDriverImage());
    int16_t driver = kVgaDriver, mode = kVga640x480;
    InitGraph(driver, mode, "");
    PutPixel(0, 0, 1);
    PutPixel(1, 0, 2);
    PutPixel(2, 0, 12);
    // These three pixels share one byte of video memory, so changing the middle one must carry the
    // bits of the others through in all four planes.
    PutPixel(1, 0, 6);  // over a pixel of another colour
    EXPECT_EQ(Pixel(0, 0), 1);
    EXPECT_EQ(Pixel(1, 0), 6);
    EXPECT_EQ(Pixel(2, 0), 12);
    EXPECT_EQ(GetPixel(2, 0), 12u);
    SetFillStyle(FillPattern::kSolid, 10);
    // Columns 3 to 7 are the low five bits of one byte and columns 8 to 12 the high five of the
    // next, so both ends need a bit mask.
    Bar(3, 1, 12, 1);  // a span over two bytes, partly
    EXPECT_EQ(CountColor(0, 1, 15, 1, 10), 10);

    const platform::Vga& vga = machine_->Get<platform::Vga>();
    // These registers decide what a plain memory write does: set/reset off, write mode 0, all
    // eight bits and all four planes open. A driver that left its own values here would spoil the
    // direct write below.
    EXPECT_EQ(vga.gc(0x01), 0x00);
    EXPECT_EQ(vga.gc(0x05) & 0x03, 0x00);
    EXPECT_EQ(vga.gc(0x08), 0xFF);
    EXPECT_EQ(vga.seq(0x02), 0x0F);
    // A byte stored straight into video memory shows its set bits in colour 15.
    machine_->memory().Write8(0xA0000 + 80 * 5, 0x81);
    // 0x81 has its highest and lowest bits set, which are pixels 0 and 7 of row 5. The byte goes
    // into all four planes, hence colour 15.
    EXPECT_EQ(Pixel(0, 5), 15);
    EXPECT_EQ(Pixel(1, 5), 0);
    EXPECT_EQ(Pixel(7, 5), 15);
  });
}

TEST_F(GraphTest, PalettesOfTheSixteenColourModes) {
  Run([&] {
    RegisterDriverImage(EgaVgaDriverImage());
    int16_t driver = kVgaDriver, mode = kVga640x480;
    InitGraph(driver, mode, "");
    const platform::Vga& vga = machine_->Get<platform::Vga>();
    // Pixel value 1 now points to DAC entry 0x3F through its palette register; no pixel changes.
    SetPalette(1, 0x3F);
    EXPECT_EQ(vga.attr(1), 0x3F);
    EXPECT_EQ(GetPalette()[1], 0x3F);
    // The first argument is the DAC entry and not the pixel value, so with the palette above this
    // sets what colour 1 looks like. The parts go from 0 to 63.
    SetRGBPalette(0x3F, 10, 20, 30);
    EXPECT_EQ(vga.dac(0x3F).r, 10);
    EXPECT_EQ(vga.dac(0x3F).g, 20);
    EXPECT_EQ(vga.dac(0x3F).b, 30);
    DefaultGraphSettings();
    EXPECT_EQ(vga.attr(1), 0x01);
    // Colour 6 is the exception in the usual palette: it uses entry 0x14, which gives brown, while
    // colour 1 has its own number.
    EXPECT_EQ(vga.attr(6), 0x14);
    // The palette has entries 0 to 15, so 16 is the first number refused.
    SetPalette(16, 1);
    EXPECT_EQ(GraphResult(), GraphError::kError);
    CloseGraph();
  });
}

}  // namespace
}  // namespace rtl
