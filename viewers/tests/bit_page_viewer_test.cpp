// The one-bit page viewer of code "8": rows and columns on the 640 x 480 screen, scrolling
// to the page's limits, pages shorter than the screen, and the files it cannot show.
#include "viewers/bit_page_viewer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "viewers/decode/bit_page.h"
#include "viewers/tests/picture_files.h"
#include "viewers/tests/script_keys.h"
#include "viewers/tests/viewer_run.h"
#include "viewers/view_windows.h"

namespace viewers {
namespace {

using test::Join;
using test::Repeat;

// Screen rows below `drawn` were never drawn and keep the mode set's colour 0.
int PageMismatches(const platform::IndexedPicture& shot, BitPageWindow w, int drawn) {
  return test::Mismatches(shot, [&](int x, int y) -> uint8_t {
    if (y >= drawn) return 0;
    const uint8_t byte = test::BitPageByte(w.top + y, w.column + x / 8);
    return (byte >> (7 - x % 8)) & 1 ? 15 : 0;
  });
}

TEST(BitPageViewer, ScrollsToTheLastRowsAndTheLastColumn) {
  struct Case {
    uint32_t rows;
    BitPageWindow lowest;  // the lowest top and the last column the keys reach
  };
  const Case cases[] = {
      {1000, {518, 25}},  // rows 518 to 997 at the end
      {482, {0, 25}},     // rows 0 to 479, no vertical scrolling
      {100, {0, 25}},     // rows 0 to 98; the rest of the screen stays black
  };
  const std::vector<std::string> keys = Join({{"End"},
                                              Repeat("Right", 30),
                                              Repeat("PgDn", 10),
                                              {"Down", "Up", "PgUp", "Left"},
                                              Repeat("Down", 70),
                                              {"Esc"}});
  for (const Case& c : cases) {
    const int32_t last_row = BitPageLastRow(c.rows * 105);
    std::vector<BitPageWindow> windows = {{}};
    for (const std::string& key : keys) {
      BitPageWindow next = windows.back();
      MoveBitPageWindow(test::ScriptKeyCode(key), last_row, next);
      if (!(next == windows.back())) windows.push_back(next);
    }
    int32_t lowest_top = 0;
    for (const BitPageWindow& w : windows) lowest_top = std::max(lowest_top, w.top);
    EXPECT_EQ(lowest_top, c.lowest.top) << c.rows;
    EXPECT_EQ(windows[25].column, c.lowest.column) << c.rows;

    test::ViewerRun run;
    run.WriteFile("PAGE.BIT", test::MakeBitPage(c.rows));
    ASSERT_EQ(run.Run(ViewBitPage, "C:\\PAGE.BIT", keys), 0) << c.rows;
    const auto& shots = run.shots();
    ASSERT_EQ(shots.size(), windows.size()) << c.rows;
    for (size_t i = 0; i < shots.size(); ++i) {
      EXPECT_EQ(shots[i].mode, 0x12);
      EXPECT_EQ(PageMismatches(shots[i], windows[i], BitPageRowsDrawn(last_row, windows[i])), 0)
          << c.rows << " rows, window " << i << ": top " << windows[i].top << " column "
          << windows[i].column;
    }
    EXPECT_EQ(shots[0].Rgb(0, 0), 0u);
    EXPECT_TRUE(run.CallerScreenBack()) << c.rows;
  }
}

TEST(BitPageViewer, SetBitsShowWhite) {
  test::ViewerRun run;
  run.WriteFile("PAGE.BIT", std::string(105 * 3, '\xF0'));
  ASSERT_EQ(run.Run(ViewBitPage, "C:\\PAGE.BIT", {"Esc"}), 0);
  ASSERT_EQ(run.shots().size(), 1u);
  EXPECT_EQ(run.shots()[0].Rgb(0, 0), 0xFFFFFFu);
  EXPECT_EQ(run.shots()[0].Rgb(4, 0), 0u);
}

TEST(BitPageViewer, FilesItCannotShow) {
  struct Case {
    const char* what;
    const char* profile;
    uint32_t rows;  // 0 writes no file
    int result;     // the handler's, -1 when the program was stopped
    int exit_code;
  };
  const Case cases[] = {
      {"no room for the page", "xms_kb=0;ems_kb=0", 8000, 207, 0},
      {"no file", "", 0, -1, 2},
  };
  for (const Case& c : cases) {
    test::ViewerRun run(c.profile);
    if (c.rows != 0) run.WriteFile("PAGE.BIT", test::MakeBitPage(c.rows));
    EXPECT_EQ(run.Run(ViewBitPage, "C:\\PAGE.BIT", {"Esc"}), c.result) << c.what;
    EXPECT_EQ(run.run().exit_code(), c.exit_code) << c.what;
    EXPECT_TRUE(run.shots().empty()) << c.what;
    if (c.result == 207) {
      EXPECT_TRUE(run.CallerScreenBack()) << c.what;
    }
  }
}

}  // namespace
}  // namespace viewers
