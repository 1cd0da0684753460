// A graphics picture in a 24-bit colour terminal: half cells averaged from the picture,
// kept at 4:3 in the middle of the terminal, and only changed cells sent again.
#include "hosts/half_block_picture.h"

#include <gtest/gtest.h>

#include <string>

namespace hosts {
namespace {

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

platform::GraphicsView Picture(int w, int h, uint32_t rgb) {
  platform::GraphicsView v;
  v.width = w;
  v.height = h;
  v.rgb.assign(static_cast<size_t>(w) * h, rgb);
  return v;
}

TEST(HalfBlockPicture, AveragesTheSourcePixelsOfEachHalfCell) {
  platform::GraphicsView v = Picture(4, 2, 0);
  v.rgb = {0xFF0000, 0x0000FF, 0x00FF00, 0x00FF00,  //
           0xFF0000, 0x0000FF, 0x00FF00, 0x000000};
  std::vector<uint32_t> out;
  AveragePicture(v, 2, 1, out);
  EXPECT_EQ(out, (std::vector<uint32_t>{0x800080, 0x00BF00}));
  AveragePicture(v, 8, 4, out);  // larger than the source: pixels repeat
  EXPECT_EQ(out[0], 0xFF0000u);
  EXPECT_EQ(out[2], 0x0000FFu);
}

TEST(HalfBlockPicture, FourByThreeCentredAndOnlyChangesResent) {
  HalfBlockPicture p;
  std::string out;
  // 80 x 30 cells are 80 x 60 half cells: the 4:3 box is 80 x 60, the whole terminal.
  ASSERT_TRUE(p.Update(Picture(320, 200, 0x123456), 80, 30, out));
  EXPECT_EQ(Count(out, "\xe2\x96\x80"), 80u * 30u);
  EXPECT_NE(out.find("\x1b[38;2;18;52;86m\x1b[48;2;18;52;86m"), std::string::npos);

  out.clear();
  EXPECT_FALSE(p.Update(Picture(320, 200, 0x123456), 80, 30, out));
  EXPECT_EQ(out, "");

  platform::GraphicsView one = Picture(320, 200, 0x123456);
  for (int y = 196; y < 200; ++y) {
    for (int x = 316; x < 320; ++x) one.rgb[y * 320 + x] = 0xFFFFFF;
  }
  ASSERT_TRUE(p.Update(one, 80, 30, out));
  EXPECT_EQ(Count(out, "\xe2\x96\x80"), 1u) << "the bottom right cell only";
  EXPECT_NE(out.find("\x1b[30;80H"), std::string::npos);
  EXPECT_NE(out.find("\x1b[48;2;255;255;255m"), std::string::npos);

  // A wide terminal: 100 x 30 cells hold a box of 80 x 60 half cells from column 11.
  out.clear();
  ASSERT_TRUE(p.Update(Picture(320, 200, 0x123456), 100, 30, out));
  EXPECT_EQ(Count(out, "\x1b[38;2;18;52;86m"), 30u) << "once per row after black cells";
  std::string black_then_picture = "\x1b[1;1H\x1b[38;2;0;0;0m\x1b[48;2;0;0;0m";
  for (int i = 0; i < 10; ++i) black_then_picture += "\xe2\x96\x80";
  black_then_picture += "\x1b[38;2;18;52;86m";
  EXPECT_NE(out.find(black_then_picture), std::string::npos);
}

}  // namespace
}  // namespace hosts
