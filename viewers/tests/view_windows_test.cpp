// Where the keys move the still-image window and the one-bit page window.
#include "viewers/view_windows.h"

#include <gtest/gtest.h>

#include <vector>

#include "toolkit/input.h"

namespace viewers {
namespace {

using namespace toolkit;

// Drives the two window movers with key codes alone, without a screen or a picture file, and
// checks the positions they leave. MoveImageWindow takes the picture and screen sizes and changes
// an ImageWindow in place; MoveBitPageWindow does the same for a one-bit page, given the number of
// its last row. BitPageRowsDrawn then tells how many rows the page shows from that position.
// Because a window carries its position from one key to the next, the order of presses matters in
// the tests that reuse one.
constexpr uint32_t kScreenW = 320;
constexpr uint32_t kScreenH = 200;

// The positions one key reaches when pressed again and again from the upper-left corner.
std::vector<int32_t> Presses(uint16_t key, int times, uint32_t width, uint32_t height) {
  ImageWindow window;
  std::vector<int32_t> seen;
  for (int i = 0; i < times; ++i) {
    MoveImageWindow(key, width, height, kScreenW, kScreenH, window);
    // Right reports the column, any other key the row. Presses that move nothing are recorded too,
    // so the result has one entry a press.
    seen.push_back(key == kKeyRight ? window.left : window.top);
  }
  return seen;
}

// The limit is 640 - 320 = 320. Fifteen presses reach 300, the sixteenth 320, and the seventeenth
// must stay there.
TEST(ImageWindow, RightOverA640PictureRunsInStepsOf20ThenStopsAt320) {
  std::vector<int32_t> expected;
  for (int32_t left = 20; left <= 300; left += 20) expected.push_back(left);
  expected.insert(expected.end(), {320, 320});
  EXPECT_EQ(Presses(kKeyRight, 17, 640, 480), expected);
}

// The limit is 480 - 200 = 280. After 33 presses the top is 264, and the next goes straight to 280
// instead of stopping at 272; the last two stay.
TEST(ImageWindow, DownOverA480PictureRunsInStepsOf8ThenStopsAt280) {
  std::vector<int32_t> expected;
  for (int32_t top = 8; top <= 264; top += 8) expected.push_back(top);
  expected.insert(expected.end(), {280, 280, 280});
  EXPECT_EQ(Presses(kKeyDown, 36, 640, 480), expected);
}

TEST(ImageWindow, KeysFromAGivenWindow) {
  struct Case {
    const char* what;
    uint16_t key;
    uint32_t width, height;
    ImageWindow from, to;
  };
  // Windows are written {top, left}. PgDn adds 50 up to the limit: 229 gives 279, while 231 would
  // give 281 and lands on 280. A side smaller than the screen has limit 0, where plain unsigned
  // subtraction, such as 50 - 200, would wrap. The largest picture has its lowest top at 65535 -
  // 200 = 65335, beyond a signed 16-bit number.
  const Case cases[] = {
      {"End", kKeyEnd, 640, 480, {0, 0}, {280, 320}},
      {"End, only the taller side", kKeyEnd, 300, 480, {0, 0}, {280, 0}},
      {"Home", kKeyHome, 640, 480, {280, 320}, {0, 0}},
      {"PgDn", kKeyPgDn, 640, 480, {0, 0}, {50, 0}},
      {"PgDn within 50 of the bottom lands on it", kKeyPgDn, 640, 480, {231, 0}, {280, 0}},
      {"PgDn just short of the margin", kKeyPgDn, 640, 480, {229, 0}, {279, 0}},
      {"PgUp", kKeyPgUp, 640, 480, {280, 0}, {230, 0}},
      {"PgUp below 50 goes to 0", kKeyPgUp, 640, 480, {49, 0}, {0, 0}},
      {"Up from 8", kKeyUp, 640, 480, {8, 0}, {0, 0}},
      {"Up below 8 goes to 0", kKeyUp, 640, 480, {5, 0}, {0, 0}},
      {"Left below 20 goes to 0", kKeyLeft, 640, 480, {0, 19}, {0, 0}},
      {"Left", kKeyLeft, 640, 480, {0, 320}, {0, 300}},
      {"Down on a picture as high as the screen", kKeyDown, 640, 200, {0, 0}, {0, 0}},
      {"Right on a picture as wide as the screen", kKeyRight, 320, 480, {0, 0}, {0, 0}},
      {"End on a 320 x 200 picture", kKeyEnd, 320, 200, {0, 0}, {0, 0}},
      {"End on a small picture", kKeyEnd, 100, 50, {0, 0}, {0, 0}},
      {"PgDn on the largest picture", kKeyPgDn, 65535, 65535, {65300, 0}, {65335, 0}},
      {"another key", 'a', 640, 480, {16, 40}, {16, 40}},
  };
  for (const Case& c : cases) {
    ImageWindow window = c.from;
    MoveImageWindow(c.key, c.width, c.height, kScreenW, kScreenH, window);
    EXPECT_EQ(window, c.to) << c.what << ": top " << window.top << " left " << window.left;
  }
}

// A page of n full rows has last row n - 2.
TEST(BitPageWindow, RowsDrawnAndLowestTopByPageLength) {
  struct Case {
    int32_t rows;
    int drawn;       // at the top
    int32_t lowest;  // top after many PgDn
  };
  // Above 482 rows the lowest top is rows - 482, so 1000 gives 518. Shorter pages stay at 0 and
  // draw rows - 1 rows, but at least one.
  const Case cases[] = {
      {1, 1, 0},         // last row -1: the first row is drawn all the same
      {100, 99, 0},      // rows 0 to 98
      {481, 480, 0},     // rows 0 to 479, no scrolling
      {482, 480, 0},     // last row 480: still no scrolling
      {483, 480, 1},     // rows 1 to 480 at the lowest
      {1000, 480, 518},  // rows 518 to 997
  };
  for (const Case& c : cases) {
    const int32_t last_row = c.rows - 2;
    BitPageWindow window;
    EXPECT_EQ(BitPageRowsDrawn(last_row, window), c.drawn) << c.rows << " rows";
    // At 64 rows a press, 40 presses could cover 2560 rows, more than enough to reach the limit of
    // the longest page here.
    for (int i = 0; i < 40; ++i) MoveBitPageWindow(kKeyPgDn, last_row, window);
    EXPECT_EQ(window.top, c.lowest) << c.rows << " rows";
    EXPECT_EQ(BitPageRowsDrawn(last_row, window), c.drawn) << c.rows << " rows at the lowest";
    // Scrolled to the lowest top, the screen ends with row n - 3.
    if (c.rows > 482) {
      EXPECT_EQ(window.top + c.drawn - 1, c.rows - 3);
    }
  }
}

TEST(BitPageWindow, StepsOfDownUpAndColumns) {
  const int32_t last_row = 998;  // 1000 rows: lowest top 518
  BitPageWindow window;
  // Down and Up move 8 rows, PgDn and PgUp 64, so the top runs 0, 8, 72, 64, 0.
  MoveBitPageWindow(kKeyDown, last_row, window);
  EXPECT_EQ(window.top, 8);
  MoveBitPageWindow(kKeyPgDn, last_row, window);
  EXPECT_EQ(window.top, 72);
  MoveBitPageWindow(kKeyUp, last_row, window);
  EXPECT_EQ(window.top, 64);
  MoveBitPageWindow(kKeyPgUp, last_row, window);
  EXPECT_EQ(window.top, 0);
  // Four rows short of the lowest top, a full step would reach 522; it must stop at 518.
  window.top = 514;
  MoveBitPageWindow(kKeyDown, last_row, window);
  EXPECT_EQ(window.top, 518);
  // Here a full step up would give -4, so the top must stop at 0.
  window.top = 60;
  MoveBitPageWindow(kKeyPgUp, last_row, window);
  EXPECT_EQ(window.top, 0);

  // Thirty presses are more than the columns need, so both loops also press against the edge they
  // reach.
  for (int i = 0; i < 30; ++i) MoveBitPageWindow(kKeyRight, last_row, window);
  EXPECT_EQ(window.column, kBitPageLastColumn);
  MoveBitPageWindow(kKeyLeft, last_row, window);
  EXPECT_EQ(window.column, 24);
  for (int i = 0; i < 30; ++i) MoveBitPageWindow(kKeyLeft, last_row, window);
  EXPECT_EQ(window.column, 0);
  BitPageWindow before = window;
  MoveBitPageWindow(kKeyHome, last_row, window);
  EXPECT_EQ(window, before);
}

}  // namespace
}  // namespace viewers
