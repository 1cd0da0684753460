// Code "13" on a fresh machine: the about screen on a VGA, held as the pixels that show its
// frame, bar, emblem, button and texts, and the keys and clicks that do and do not end it;
// the welcome window without a VGA, centred on every text height and closed only by Enter
// or a left click; the caller's text screen afterwards.
#include "viewers/about_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "platform/testing/audio_capture.h"
#include "toolkit/toolkit.h"
#include "viewers/tests/viewer_run.h"

namespace viewers {
namespace {

// Line n of the message file reads "text N"; line 113 is a version line.
std::vector<std::string> NumberedLines(int32_t first, int count) {
  std::vector<std::string> lines;
  for (int n = first; n < first + count; ++n) {
    lines.push_back(n == 113 ? "Sonaxis  -  Version 3.00  14 May 1995"
                             : "text " + std::to_string(n));
  }
  return lines;
}

// The presentation on drive C:, with the built SANS.CHR there unless without_font.
class AboutScreenTest : public ::testing::Test {
 protected:
  int Show(test::ViewerRun& run, const std::vector<std::string>& keys, bool without_font = false) {
    if (!without_font) {
      std::filesystem::copy_file(std::filesystem::path(SNX_TEST_RUN_DIR) / "SANS.CHR",
                                 run.dir() / "SANS.CHR");
    }
    return run.Run(
        [](std::string_view) {
          ShowWelcomeOrAbout({"C:\\", NumberedLines});
          return 0;
        },
        "", keys);
  }
};

bool Beeped(harness::TestRun& run) {
  bool low = false, high = false;
  for (const platform::testing::Tone& t : platform::testing::FindTones(run.Sound())) {
    low |= std::abs(t.hz - 1000) < 20;
    high |= std::abs(t.hz - 2000) < 40;
  }
  return low && high;
}

TEST_F(AboutScreenTest, DrawsTheFrameBarEmblemAndButton) {
  test::ViewerRun run;
  ASSERT_EQ(Show(run, {"Enter"}), 0);
  ASSERT_FALSE(run.shots().empty());
  const platform::IndexedPicture& p = run.shots().back();
  ASSERT_EQ(p.width, 640);
  ASSERT_EQ(p.height, 480);
  auto color = [&](int x, int y) { return p.colors[static_cast<size_t>(y * p.width + x)]; };
  struct Spot {
    const char* what;
    int x, y;
    uint8_t color;
  } spots[] = {
      {"frame, top left", 1, 1, 10},
      {"frame, bottom right", 638, 478, 10},
      {"frame, left", 0, 240, 10},
      {"background", 320, 460, 0},
      {"bar", 145, 45, 8},
      {"bar's back edge", 488, 75, 10},
      {"green field", 30, 396, 2},
      {"white field", 50, 390, 7},
      {"red field", 70, 396, 4},
      {"emblem's post", 40, 390, 15},
      {"outside the emblem", 10, 396, 0},
      {"button", 555, 425, 4},
      {"button's frame", 550, 435, 15},
      {"button's corner", 620, 450, 15},
  };
  for (const Spot& s : spots) EXPECT_EQ(color(s.x, s.y), s.color) << s.what;
  EXPECT_EQ(p.Rgb(320, 460), 0x5555FFu);  // colour 0 shows light blue

  auto count = [&](int x1, int y1, int x2, int y2, uint8_t c) {
    int n = 0;
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) n += color(x, y) == c;
    }
    return n;
  };
  // Yellow title strokes on the bar, red subtitle, cyan version, green left column, yellow
  // right column (ending at x = 600), white OK in the button.
  EXPECT_GT(count(160, 50, 470, 90, 14), 500);
  EXPECT_GT(count(123, 120, 560, 146, 12), 300);
  EXPECT_GT(count(180, 150, 460, 171, 11), 100);
  EXPECT_GT(count(50, 215, 300, 331, 10), 300);
  EXPECT_GT(count(400, 215, 600, 371, 14), 300);
  EXPECT_EQ(count(601, 215, 635, 371, 14), 0);
  EXPECT_GT(count(570, 425, 610, 445, 15), 40);
  EXPECT_TRUE(run.CallerScreenBack());
}

// The pointer starts on the button, where any key chooses it; moved away, or without a
// mouse, only Enter does, and every other key or click beeps.
TEST_F(AboutScreenTest, EnterOrAClickOnOkEndsIt) {
  const std::vector<std::string> others = {
      "\"a\"", "Esc", "Space", "F1", "pclick:10,10", "pclick:549,430", "rpclick:580,430"};
  for (const char* profile : {"", "mouse=no"}) {
    test::ViewerRun run(profile);
    EXPECT_EQ(Show(run, test::Join({{"pmove:300,300"}, others})), -1) << profile;
    EXPECT_EQ(run.run().exit_code(), 250) << profile;  // still waiting when the script ran out
    EXPECT_TRUE(Beeped(run.run())) << profile;
  }
  // A key after a click would win over it if it came in the same pass: F1 comes later and
  // is never read.
  for (const char* end : {"Enter", "pclick:550,420", "pclick:620,450", "Esc"}) {
    test::ViewerRun run;
    EXPECT_EQ(Show(run, {end, "wait:200", "F1"}), 0) << end;
    EXPECT_FALSE(Beeped(run.run())) << end;
    EXPECT_TRUE(run.CallerScreenBack()) << end;
  }
  test::ViewerRun run("mouse=no");
  EXPECT_EQ(Show(run, {"Enter"}), 0);
}

TEST_F(AboutScreenTest, MissingSansFontStopsWithTheIoError) {
  test::ViewerRun run;
  EXPECT_EQ(Show(run, {"Enter"}, true), -1);
  EXPECT_EQ(run.run().exit_code(), 2);
}

TEST_F(AboutScreenTest, WithoutVgaTheWelcomeWindowShowsAndGivesTheScreenBack) {
  test::ViewerRun run("video=ega");
  EXPECT_EQ(Show(run, {"Enter"}, true), 0);
  EXPECT_TRUE(run.CallerScreenBack());
  EXPECT_TRUE(run.shots().empty());  // never in graphics
}

// The window's frame spans rows (rows - 11) div 2 to 14 rows further, columns 3 to 76.
TEST(WelcomeWindowTest, IsCentredOnEveryTextHeightAndClosesOnlyOnEnterOrLeftClick) {
  for (int rows : {25, 28, 43, 50}) {
    harness::TestRun run("rows=" + std::to_string(rows));
    ASSERT_TRUE(run.SetKeys("wait:100 \"a\" Esc wait:100 rclick:40,20 wait:100"));
    run.Run([] {
      toolkit::InitToolkit();
      ShowWelcomeWindow({"", NumberedLines});
      return 0;
    });
    EXPECT_EQ(run.exit_code(), 250) << rows;  // still open
    int top = (rows - 11) / 2;
    EXPECT_TRUE(run.Text(top).starts_with("  ╔═")) << rows;
    EXPECT_NE(run.Text(top).find(" Welcome! "), std::string::npos) << rows;
    EXPECT_EQ(run.Chars(top + 1).substr(2, 10), "\xBA text 49 ") << rows;
    EXPECT_EQ(run.Chars(top + 11).substr(2, 10), "\xBA text 59 ") << rows;
    EXPECT_TRUE(run.Text(top + 14).starts_with("  ╚═")) << rows;
    EXPECT_EQ(run.Attr(top + 1).substr(4, 4), "2F2F") << rows;
  }
  for (const char* end : {"Enter", "click:10,2"}) {
    harness::TestRun run;
    ASSERT_TRUE(run.SetKeys(std::string("wait:100 ") + end));
    run.Run([] {
      toolkit::InitToolkit();
      ShowWelcomeWindow({"", NumberedLines});
      return 0;
    });
    EXPECT_EQ(run.exit_code(), 0) << end;
    EXPECT_EQ(run.Text(7).find("Welcome"), std::string::npos) << end;
  }
}

}  // namespace
}  // namespace viewers
