// The fixed-layout readers (screen image, one-bit page, PIC, PAL) and the still-image
// loader's choice of reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewers/decode/bit_page.h"
#include "viewers/decode/pic_pal.h"
#include "viewers/decode/screen_image.h"
#include "viewers/decode/still_image.h"

namespace viewers {
namespace {

// Takes the string's own length, so zero bytes inside it are kept.
std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// ---------------------------------------------------------------------------------------
// Screen images.

// Eight lead bytes, the mode, planes whose byte i is (plane * 50 + i) & 255, then the
// palette part: colour bytes count down from 63 and wrap, register values are 3 * i.
std::vector<uint8_t> ScreenFile(uint8_t mode, uint16_t plane_size) {
  std::vector<uint8_t> out = {'S', 'C', 'R', 'E', 'E', 'N', '0', '1', mode};
  bool linear = mode == 0x13;
  // Mode 0x13 has one plane and 256 colours at the end; the other modes have four planes, 16
  // register values and 16 colours.
  for (int p = 0; p < (linear ? 1 : 4); ++p) {
    for (uint32_t i = 0; i < plane_size; ++i) out.push_back(uint8_t(p * 50 + i));
  }
  if (!linear) {
    for (int i = 0; i < 16; ++i) out.push_back(uint8_t(3 * i));
  }
  for (int i = 0; i < (linear ? 768 : 48); ++i) out.push_back(uint8_t(63 - i % 64));
  return out;
}

struct ModeCase {
  uint8_t mode;
  uint16_t plane_size;
};

// GoogleTest finds this by its name and argument type and uses it to show the parameter in
// failures.
void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << "mode " << int(c.mode);
}

class ScreenImageModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ScreenImageModes, ReadsThePlanesAndColoursOfItsMode) {
  const ModeCase& c = GetParam();
  EXPECT_EQ(ScreenImagePlaneSize(c.mode), c.plane_size);
  std::vector<uint8_t> file = ScreenFile(c.mode, c.plane_size);
  ScreenImage image = DecodeScreenImage(file);
  ASSERT_EQ(image.error, ImageError::kNone);
  EXPECT_EQ(image.mode, c.mode);
  EXPECT_EQ(image.plane_size, c.plane_size);
  EXPECT_EQ(std::string(image.lead.begin(), image.lead.end()), "SCREEN01");
  bool linear = c.mode == 0x13;
  for (int p = 0; p < 4; ++p) {
    SCOPED_TRACE(p);
    if (linear && p > 0) {
      EXPECT_TRUE(image.planes[p].empty());
      continue;
    }
    ASSERT_EQ(image.planes[p].size(), c.plane_size);
    EXPECT_EQ(image.planes[p][0], uint8_t(p * 50));
    // The last byte shows that each plane was read from its own place: in mode 0x0D plane 3 ends
    // on (150 + 7999) & 255 = 213.
    EXPECT_EQ(image.planes[p][c.plane_size - 1], uint8_t(p * 50 + c.plane_size - 1));
  }
  if (linear) {
    // Colour 0 takes bytes 0 to 2 of the countdown. Colour 255 takes bytes 765 to 767, and 765 %
    // 64 is 61, hence 2, 1, 0.
    EXPECT_EQ(image.palette[0], (Rgb{63, 62, 61}));
    EXPECT_EQ(image.palette[255], (Rgb{2, 1, 0}));
  } else {
    EXPECT_EQ(image.palette_registers[15], 45);
    EXPECT_EQ(image.register_colours[0], (Rgb{63, 62, 61}));
    EXPECT_EQ(image.register_colours[15], (Rgb{18, 17, 16}));
  }
  // One byte short of the colours is a read past the end.
  file.pop_back();
  EXPECT_EQ(DecodeScreenImage(file).error, ImageError::kReadPastEnd);
}

// The names use the mode in decimal, so 0x0D runs as Mode13 and 0x13 as Mode19.
INSTANTIATE_TEST_SUITE_P(Modes, ScreenImageModes,
                         ::testing::Values(ModeCase{0x0D, 8000}, ModeCase{0x0E, 16000},
                                           ModeCase{0x10, 28000}, ModeCase{0x12, 38400},
                                           ModeCase{0x13, 64000}),
                         [](const auto& info) { return "Mode" + std::to_string(info.param.mode); });

TEST(ScreenImage, UnknownModeOrNoModeByteIsRefused) {
  for (uint8_t mode : {0x00, 0x03, 0x0C, 0x11, 0x14, 0xFF}) {
    SCOPED_TRACE(int(mode));
    EXPECT_EQ(ScreenImagePlaneSize(mode), 0);
    // The file has four planes and its colours in full, so the refusal must come from the mode
    // byte and not from missing data.
    EXPECT_EQ(DecodeScreenImage(ScreenFile(mode, 8000)).error, ImageError::kBadScreenMode);
  }
  EXPECT_EQ(DecodeScreenImage(Bytes("SCREEN01")).error, ImageError::kReadPastEnd);
}

// ---------------------------------------------------------------------------------------
// One-bit pages.

TEST(BitPage, LastRowDrawnIsRowsMinusTwo) {
  struct Case {
    uint64_t size;
    int32_t last_row;
  } cases[] = {{0, -2},
               {104, -2},
               {105, -1},
               {210, 0},
               {481 * 105, 479},
               {482 * 105, 480},
               {1000 * 105 + 50, 998}};
  // The expected row is size / 105 rounded down, less two: 104 bytes hold no whole row and give
  // -2, 105050 hold 1000 and give 998.
  for (const Case& c : cases) EXPECT_EQ(BitPageLastRow(c.size), c.last_row) << c.size;
}

TEST(BitPage, BitsAreColour15FromTheMostSignificantBit) {
  std::vector<uint8_t> file(2 * kBitPageRowBytes + 50, 0);  // two rows and a part row
  file[0] = 0x80;
  file[kBitPageRowBytes - 1] = 0x01;
  file[kBitPageRowBytes + 1] = 0xA0;
  file[2 * kBitPageRowBytes] = 0xFF;  // the part row is not a row
  ImageRecord record = DecodeBitPage(file);
  ASSERT_EQ(record.error, ImageError::kNone);
  EXPECT_EQ(record.width, 840);
  // Both whole rows are kept, although BitPageLastRow gives 0 for a file of two rows.
  EXPECT_EQ(record.height, 2);
  ASSERT_EQ(record.pixels.size(), 2u * 840);
  std::vector<size_t> set;
  for (size_t i = 0; i < record.pixels.size(); ++i) {
    if (record.pixels[i] != 0) {
      EXPECT_EQ(record.pixels[i], 15);
      set.push_back(i);
    }
  }
  // Byte 104 of row 0 has its lowest bit set: 104 * 8 + 7 = 839. In row 1, 0xA0 in byte 1 sets
  // bits 7 and 5, the pixels at x = 8 and 10.
  EXPECT_EQ(set, (std::vector<size_t>{0, 839, 840 + 8, 840 + 10}));
  EXPECT_EQ(record.palette[0], (Rgb{0, 0, 0}));
  EXPECT_EQ(record.palette[15], (Rgb{63, 63, 63}));
}

// ---------------------------------------------------------------------------------------
// PIC and PAL.

TEST(Pic, PlanesHoldTheColumnsModFour) {
  std::vector<uint8_t> file = Bytes("PIC");
  for (int p = 0; p < 4; ++p) {
    // i % 61 stays below 64, so the top two bits tell the plane; and as 61 does not divide 80,
    // neighbouring rows differ.
    for (int i = 0; i < 16000; ++i) file.push_back(uint8_t(p * 64 + i % 61));
  }
  ASSERT_EQ(file.size(), kPicFileBytes);
  ImageRecord record = DecodePic(file);
  ASSERT_EQ(record.error, ImageError::kNone);
  ASSERT_EQ(record.pixels.size(), 64000u);
  // Pixel (x, y) is byte y * 80 + x / 4 of plane x % 4: (5, 0) is byte 1 of plane 1, value 65, and
  // (162, 100) is byte 8040 of plane 2, value 177.
  auto expected = [](int x, int y) { return uint8_t((x % 4) * 64 + (y * 80 + x / 4) % 61); };
  for (auto [x, y] :
       {std::pair{0, 0}, {1, 0}, {2, 0}, {3, 0}, {5, 0}, {4, 1}, {319, 199}, {162, 100}}) {
    EXPECT_EQ(record.pixels[y * 320 + x], expected(x, y)) << x << "," << y;
  }
}

TEST(Pic, WrongSizeOrSignatureIsRefused) {
  std::vector<uint8_t> good = Bytes("PIC");
  good.resize(kPicFileBytes, 0);
  // The unchanged file must pass, so that the refusals below can be put down to what was changed.
  EXPECT_EQ(DecodePic(good).error, ImageError::kNone);
  std::vector<uint8_t> pix = good;
  pix[2] = 'X';
  std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  for (const auto& file : {pix, shorter, longer, Bytes("PI")}) {
    ImageRecord record = DecodePic(file);
    EXPECT_EQ(record.error, ImageError::kBadPicture);
    EXPECT_TRUE(record.pixels.empty());
  }
}

TEST(Pal, SizeAndValueRules) {
  struct Case {
    size_t size;
    uint8_t fill;
    ImageError error;
    uint16_t count;
  } cases[] = {
      {3, 63, ImageError::kNone, 1},        {48, 7, ImageError::kNone, 16},
      {768, 0, ImageError::kNone, 256},     {0, 0, ImageError::kBadPalette, 0},
      {4, 0, ImageError::kBadPalette, 0},   {771, 0, ImageError::kBadPalette, 0},
      {48, 64, ImageError::kBadPalette, 0},
  };
  // Sizes must be a multiple of 3 from 3 to 768, and values at most 63. The 48-byte file filled
  // with 64 differs from the accepted one only in its values.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    PalRecord pal = DecodePal(std::vector<uint8_t>(c.size, c.fill));
    EXPECT_EQ(pal.error, c.error);
    EXPECT_EQ(pal.count, c.count);
  }
}

TEST(Pal, SixteenColoursFillEntries0To15Only) {
  std::vector<uint8_t> file;
  for (int i = 0; i < 48; ++i) file.push_back(uint8_t(i));
  PalRecord pal = DecodePal(file);
  EXPECT_EQ(pal.count, 16);
  EXPECT_EQ(pal.colours[0], (Rgb{0, 1, 2}));
  EXPECT_EQ(pal.colours[15], (Rgb{45, 46, 47}));
  // Past the file's colours an entry keeps its default value.
  EXPECT_EQ(pal.colours[16], Rgb{});
}

// ---------------------------------------------------------------------------------------
// The still-image loader's choice.

TEST(StillImage, FirstSixBytesChooseTheReader) {
  // The PCX head is built with its length given, because a plain literal would stop at the first
  // zero byte and leave four bytes, which is too short.
  struct Case {
    std::string head;
    StillImageKind kind;
  } cases[] = {
      {"GIF87a", StillImageKind::kGif},
      {"GIF89a", StillImageKind::kGif},
      {"GIF88a", StillImageKind::kPcx},
      {"RIX3\x40\x01", StillImageKind::kRix},
      {"RIXxyz", StillImageKind::kRix},
      {std::string("\x0A\x05\x01\x08\0\0", 6), StillImageKind::kPcx},
      {"GIF87", StillImageKind::kTooShort},
      {"", StillImageKind::kTooShort},
  };
  for (const Case& c : cases) EXPECT_EQ(DetectStillImage(Bytes(c.head)), c.kind) << c.head;
  // A short head comes back as an error record, with no reader called.
  EXPECT_EQ(DecodeStillImage(Bytes("GIF87")).error, ImageError::kReadPastEnd);
}

}  // namespace
}  // namespace viewers
