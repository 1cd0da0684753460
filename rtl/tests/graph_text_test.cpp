// The graph library's stroked text on the 640 x 480 x 16 screen, with fonts written at test
// time into a directory given as the graphics path: loading once, the refusals, the size
// and measures, justification in both directions, characters outside the font.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/testing/temp_dir.h"
#include "rtl/graph.h"
#include "rtl/graph_drivers.h"
#include "rtl/tests/machine_run_fixture.h"
#include "rtl/tests/stroked_font_writer.h"

namespace rtl {
namespace {

constexpr uint16_t kSans = 3;
constexpr uint16_t kColor = 14;

class GraphTextTest : public MachineRunTest {
 protected:
  void SetUp() override { fonts_.WriteFile("SANS.CHR", test::PostAndFloorFont()); }

  // Runs body in 640 x 480 x 16 with the font directory as the graphics path.
  void Draw(const std::function<void()>& body) {
    Run([&] {
      RegisterDriverImage(EgaVgaDriverImage());
      int16_t driver = kVgaDriver, mode = kVga640x480;
      InitGraph(driver, mode, fonts_.path().string());
      ASSERT_EQ(GraphResult(), GraphError::kOk);
      SetColor(kColor);
      body();
    });
  }
  int Count(int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) n += GetPixel(x, y) == kColor;
    }
    return n;
  }

  platform::testing::TempDir fonts_;
};

// At size 2 the capitals are 14 pixels tall: the post of "A" spans 15 rows, widths scale by
// 14 / 20.
TEST_F(GraphTextTest, StrokedFontIsReadOnceAndMeasuredByItsCapitals) {
  Draw([&] {
    SetTextStyle(kSans, kHorizDir, 2);
    ASSERT_EQ(GraphResult(), GraphError::kOk);
    EXPECT_EQ(GetTextSettings().font, kSans);
    EXPECT_EQ(TextHeight("A"), 14);
    EXPECT_EQ(TextWidth("AB"), 15);     // 22 units
    EXPECT_EQ(TextWidth("A?B~A"), 22);  // 32 units; ? and ~ are not in the font

    std::filesystem::remove(fonts_.path() / "SANS.CHR");
    SetTextStyle(kDefaultFont, kHorizDir, 1);
    SetTextStyle(kSans, kHorizDir, 4);  // kept from the first time
    EXPECT_EQ(GraphResult(), GraphError::kOk);
    EXPECT_EQ(TextHeight("A"), 28);
  });
}

TEST_F(GraphTextTest, FontsThatCannotBeUsedLeaveTheBitmapFont) {
  fonts_.WriteFile("GOTH.CHR", std::string(128 + 65536, 'x'));
  Draw([&] {
    struct Case {
      uint16_t font;
      GraphError result;
    } cases[] = {
        {1, GraphError::kFileNotFound},  // no TRIP.CHR
        {4, GraphError::kInvalidFont},   // longer than one block
        {11, GraphError::kInvalidFont},  // no such font
    };
    for (const Case& c : cases) {
      SetTextStyle(kSans, kHorizDir, 1);
      SetTextStyle(c.font, kHorizDir, 1);
      EXPECT_EQ(GraphResult(), c.result) << c.font;
      EXPECT_EQ(GetTextSettings().font, kDefaultFont) << c.font;
    }
  });
}

// "BA" at size 2: the floor of B is 8 pixels (0..7), A's post stands 8 pixels on and is 15
// rows tall. Each case puts the text's box against (300, 200) as its justification says.
TEST_F(GraphTextTest, JustificationPlacesTheBoxInBothDirections) {
  struct Case {
    const char* what;
    uint16_t direction;
    HorizJustify horiz;
    VertJustify vert;
    int post_x1, post_y1, post_x2, post_y2;  // where A's post lands
  } cases[] = {
      {"left top", kHorizDir, HorizJustify::kLeft, VertJustify::kTop, 308, 200, 308, 214},
      {"left bottom", kHorizDir, HorizJustify::kLeft, VertJustify::kBottom, 308, 186, 308, 200},
      {"centre centre", kHorizDir, HorizJustify::kCenter, VertJustify::kCenter, 301, 193, 301, 207},
      {"right bottom", kHorizDir, HorizJustify::kRight, VertJustify::kBottom, 293, 186, 293, 200},
      // Upwards: the baseline is a column with the capitals left of it; A's post lies across.
      {"up, left bottom", kVertDir, HorizJustify::kLeft, VertJustify::kBottom, 300, 192, 314, 192},
      {"up, right top", kVertDir, HorizJustify::kRight, VertJustify::kTop, 286, 207, 300, 207},
  };
  for (const Case& c : cases) {
    Draw([&] {
      SetTextStyle(kSans, c.direction, 2);
      SetTextJustify(c.horiz, c.vert);
      OutTextXY(300, 200, "BA");
      int length = std::max(c.post_x2 - c.post_x1, c.post_y2 - c.post_y1) + 1;
      EXPECT_EQ(Count(c.post_x1, c.post_y1, c.post_x2, c.post_y2), length) << c.what;
      // The post and the floor's 8 pixels are all that is drawn.
      EXPECT_EQ(Count(250, 150, 350, 250), length + 8) << c.what;
    });
  }
}

TEST_F(GraphTextTest, OutTextMovesPastLeftJustifiedStrokedText) {
  Draw([&] {
    SetTextStyle(kSans, kHorizDir, 2);
    MoveTo(10, 50);
    OutText("AB");
    EXPECT_EQ(GetX(), 10 + 15);
    SetTextJustify(HorizJustify::kCenter, VertJustify::kTop);
    OutText("AB");
    EXPECT_EQ(GetX(), 10 + 15);
  });
}

}  // namespace
}  // namespace rtl
