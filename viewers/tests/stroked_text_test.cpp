// The engine's stroked text in 640 x 480 x 16, with fonts written at test time: the ratios,
// the file names, loading only on a new number, the depth copies, skipped characters, the
// refusals, and the two drawing helpers of the about screen.
#include "viewers/stroked_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "rtl/graph.h"
#include "rtl/system.h"
#include "rtl/tests/stroked_font_writer.h"
#include "viewers/graphics_mode.h"
#include "viewers/tests/viewer_run.h"

namespace viewers {
namespace {

constexpr uint8_t kColor = 14;
constexpr int kSans = 3;

TEST(StrokedTextRatio, OneDecimalBelow25AndWholeNumbersAbove) {
  struct Case {
    double v;
    Ratio r;
  } cases[] = {
      {24.96, {250, 10}}, {25, {25, 1}},  {0, {0, 10}},          {-0.38, {-4, 10}},
      {-25.4, {-25, 1}},  {0.8, {8, 10}}, {1e9, {INT16_MAX, 1}}, {-1e9, {INT16_MIN, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(ToRatio(c.v), c.r) << c.v;
}

TEST(StrokedTextNames, NumbersOutsideTheTableReadTrip) {
  struct Case {
    int number;
    const char* dir;
    const char* name;
  } cases[] = {
      {1, "", "TRIP.CHR"},
      {0, "C:\\", "C:\\TRIP.CHR"},
      {29, "C:\\F", "C:\\F\\TRIP.CHR"},
      {3, "C:\\F\\", "C:\\F\\SANS.CHR"},
      {28, "", "H208.CHR"},
      {-1, "", "TRIP.CHR"},
  };
  for (const Case& c : cases) EXPECT_EQ(StrokedFontFileName(c.number, c.dir), c.name) << c.number;
}

// A run in 640 x 480 x 16 with fonts on drive C:.
class StrokedTextTest : public ::testing::Test {
 protected:
  // One dot at the pen, 10 wide; "A" the post and "B" the floor of the shared test font.
  static std::string DotFont() {
    return rtl::test::StrokedFontFile('.', 20, {{10, {{false, 0, 0}, {true, 0, 0}}}});
  }

  // Runs body in graphics; false when the run ended some other way (a run-time error).
  bool Draw(const std::function<void()>& body) {
    int result = run_.Run(
        [&](std::string_view) {
          EnterGraphics(rtl::kVgaDriver, rtl::kVga640x480);
          body();
          rtl::CloseGraph();
          return 0;
        },
        "", {});
    return result == 0;
  }
  static int Count(int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) n += rtl::GetPixel(x, y) == kColor;
    }
    return n;
  }

  test::ViewerRun run_;
};

TEST_F(StrokedTextTest, SameNumberKeepsTheFontAndAnotherFreesItFirst) {
  run_.WriteFile("SANS.CHR", rtl::test::PostAndFloorFont());
  run_.WriteFile("TRIP.CHR", DotFont());
  ASSERT_TRUE(Draw([&] {
    uint32_t before = rtl::MemAvail();
    SelectStrokedFont(kSans, 20, 20, "C:", 0);
    EXPECT_EQ(StrokedText().font_number, kSans);
    uint32_t sans_block = before - rtl::MemAvail();
    EXPECT_GE(sans_block, rtl::test::PostAndFloorFont().size() - 128);

    std::filesystem::remove(run_.dir() / "SANS.CHR");
    SelectStrokedFont(kSans, 40, 40, "C:", 1);  // no read: the file is gone
    EXPECT_EQ(StrokedText().depth, 1);

    SelectStrokedFont(29, 20, 20, "C:", 0);  // TRIP
    EXPECT_EQ(StrokedText().font_number, 1);
    uint32_t trip_block = before - rtl::MemAvail();
    EXPECT_LT(trip_block, sans_block);  // only the new block is held
    EXPECT_GE(trip_block, DotFont().size() - 128);
  }));
}

TEST_F(StrokedTextTest, MissingFontStopsTheProgramWithTheIoError) {
  ASSERT_FALSE(Draw([&] { DrawStrokedText(10, 10, "A", 0, 20, 20, "C:", 0, kColor); }));
  EXPECT_EQ(run_.run().exit_code(), 2);  // file not found
}

// At 20 x 20 with capitals 20 high the ratios are 1: one unit a pixel.
TEST_F(StrokedTextTest, DepthCopiesSkippedCharactersAndThePosition) {
  run_.WriteFile("SANS.CHR", rtl::test::PostAndFloorFont());
  run_.WriteFile("TRIP.CHR", DotFont());
  ASSERT_TRUE(Draw([&] {
    rtl::MoveTo(5, 6);
    DrawStrokedText(100, 100, ".", 1, 20, 20, "C:", 2, kColor);
    EXPECT_EQ(Count(90, 90, 120, 120), 3);
    for (int i = 0; i <= 2; ++i) EXPECT_EQ(rtl::GetPixel(100 + i, 100 + i), kColor) << i;
    EXPECT_EQ(rtl::GetX(), 5);
    EXPECT_EQ(rtl::GetY(), 6);

    // "x" is outside the font: the second dot stands one width on, not two.
    DrawStrokedText(200, 100, ".x.", 1, 20, 20, "C:", 0, kColor);
    EXPECT_EQ(Count(190, 90, 240, 110), 2);
    EXPECT_EQ(rtl::GetPixel(210, 100), kColor);

    // Capitals 40 pixels tall: the post of "A" spans 41 rows, y up from the baseline.
    DrawStrokedText(300, 200, "A", kSans, 40, 40, "C:", 0, kColor);
    EXPECT_EQ(Count(300, 160, 300, 200), 41);
    EXPECT_EQ(Count(295, 150, 305, 210), 41);
  }));
}

TEST_F(StrokedTextTest, FontsThatDoNotHoldTogetherDrawNothingWrong) {
  std::string outside = rtl::test::StrokedFontFile('A', 20, {{10, {{false, 0, 0}, {true, 0, 20}}}});
  outside[128 + 16] = '\xF0';  // the stroke offset points past the block
  run_.WriteFile("SANS.CHR", outside);
  run_.WriteFile("TRIP.CHR", std::string(128 + 65536, 'x'));  // longer than one block
  run_.WriteFile("LITT.CHR", std::string(100, 'x'));          // shorter than its header
  ASSERT_TRUE(Draw([&] {
    for (int font : {kSans, 1, 2}) {
      DrawStrokedText(100, 100, "AAAA", font, 20, 20, "C:", 0, kColor);
      EXPECT_EQ(Count(0, 0, 639, 479), 0) << font;
    }
    EXPECT_EQ(StrokedText().font_number, 2);
  }));
}

TEST_F(StrokedTextTest, FramedBarAndFillArea) {
  ASSERT_TRUE(Draw([&] {
    FramedBar(10, 10, 50, 30, 4, 15);
    EXPECT_EQ(rtl::GetPixel(30, 20), 4);
    for (auto [x, y] : {std::pair{10, 10}, {50, 30}, {10, 30}, {50, 20}}) {
      EXPECT_EQ(rtl::GetPixel(x, y), 15) << x << "," << y;
    }
    rtl::SetColor(15);
    rtl::Rectangle(100, 100, 120, 120);
    FillArea(110, 110, rtl::FillPattern::kSolid, 2, 15);
    EXPECT_EQ(rtl::GetPixel(101, 119), 2);
    EXPECT_EQ(rtl::GetPixel(99, 110), 0);
  }));
}

}  // namespace
}  // namespace viewers
