// PCX and RIX readers: PCX files written by netpbm's ppmtopcx and read back by pcxtoppm;
// hand-made files for the run-length rules, the stops and the RIX layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "viewers/decode/pcx_decoder.h"
#include "viewers/decode/rix_decoder.h"
#include "viewers/decode/still_image.h"
#include "viewers/decode/tests/tool_support.h"

namespace viewers {
namespace {

using test::HaveTool;
using test::RunShell;
using test::Scratch;

// ---------------------------------------------------------------------------------------
// PCX files written by ppmtopcx from a picture of known indices and a fixed palette order.

// Colour i of the source palette, distinct for every i < 256.
std::array<uint8_t, 3> SourceColour(int i) {
  return {uint8_t(i), uint8_t(i * 37 + 11), uint8_t(255 - i)};
}

std::vector<uint8_t> Ppm(uint32_t width, uint32_t height, const std::vector<uint8_t>& indices) {
  std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  std::vector<uint8_t> out(header.begin(), header.end());
  for (uint8_t index : indices) {
    auto rgb = SourceColour(index);
    out.insert(out.end(), rgb.begin(), rgb.end());
  }
  return out;
}

struct PcxToolCase {
  const char* name;
  uint32_t width, height;
  int colours;
};

const PcxToolCase kPcxToolCases[] = {
    {"OneByOne", 1, 1, 2},          {"OddWidthPaddedScanLine", 7, 3, 16},
    {"ScreenSized", 320, 200, 256}, {"ScanLineFillsTheLineBuffer", 1024, 6, 256},
    {"Tall", 33, 700, 100},
};

void PrintTo(const PcxToolCase& c, std::ostream* os) {
  *os << c.name;
}

class PcxToolTest : public ::testing::TestWithParam<PcxToolCase> {};

TEST_P(PcxToolTest, DecodesWhatNetpbmWroteAndReadsBack) {
  const PcxToolCase& c = GetParam();
  if (!HaveTool("ppmtopcx") || !HaveTool("pcxtoppm")) GTEST_SKIP() << "netpbm not installed";
  // Runs of 1 to 80 pixels of one index, so runs longer than 63 and literals both occur.
  std::mt19937 random(c.width * 7919 + c.height);
  std::vector<uint8_t> indices;
  while (indices.size() < size_t{c.width} * c.height) {
    uint8_t index = uint8_t(random() % c.colours);
    size_t run = 1 + random() % 80;
    indices.insert(indices.end(), std::min(run, c.width * c.height - indices.size()), index);
  }
  indices[0] = 0;
  indices.back() = uint8_t(c.colours - 1);  // every palette entry is a colour ppmtopcx must keep
  std::vector<uint8_t> palette_order(c.colours);
  for (int i = 0; i < c.colours; ++i) palette_order[i] = uint8_t(i);

  Scratch scratch;
  test::WriteBytes(scratch.File("in.ppm"), Ppm(c.width, c.height, indices));
  test::WriteBytes(scratch.File("palette.ppm"), Ppm(uint32_t(c.colours), 1, palette_order));
  ASSERT_TRUE(RunShell("ppmtopcx -quiet -8bit -palette=" + scratch.Path("palette.ppm") + " " +
                       scratch.Path("in.ppm") + " > " + scratch.Path("in.pcx")));
  ASSERT_TRUE(
      RunShell("pcxtoppm -quiet " + scratch.Path("in.pcx") + " > " + scratch.Path("back.ppm")));
  std::vector<uint8_t> file = test::ReadBytes(scratch.File("in.pcx"));
  test::RgbPicture back = test::ParsePpm(test::ReadBytes(scratch.File("back.ppm")));
  ASSERT_TRUE(back.ok);

  ImageRecord record = DecodePcx(file);
  ASSERT_EQ(record.error, ImageError::kNone);
  EXPECT_TRUE(record.complete);
  EXPECT_EQ(record.width, c.width);
  EXPECT_EQ(record.height, c.height);
  EXPECT_GE(record.scan_line_bytes, c.width);
  EXPECT_EQ(record.pixels, indices);
  for (int i = 0; i < c.colours; ++i) {
    auto rgb = SourceColour(i);
    EXPECT_EQ(record.palette[i],
              (Rgb{uint8_t(rgb[0] >> 2), uint8_t(rgb[1] >> 2), uint8_t(rgb[2] >> 2)}));
  }
  ASSERT_EQ(back.width * back.height, record.pixels.size());
  for (size_t i = 0; i < record.pixels.size(); ++i) {
    const Rgb& colour = record.palette[record.pixels[i]];
    ASSERT_EQ(colour, (Rgb{uint8_t(back.rgb[3 * i] >> 2), uint8_t(back.rgb[3 * i + 1] >> 2),
                           uint8_t(back.rgb[3 * i + 2] >> 2)}))
        << "pixel " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Netpbm, PcxToolTest, ::testing::ValuesIn(kPcxToolCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Every PCX kind, written by netpbm's ppmtopcx or ImageMagick and read back by the same
// tool (pcxtoppm, convert). Each pixel's colour, palette[index], is compared with the
// readback's 8-bit colour shifted to the DAC's 0..63 scale. Paletted kinds, and true-colour
// files of 256 colours or fewer, must match exactly. A true-colour file of more colours goes
// through the quantiser; its error is measured per component on the 0..63 scale: the mean
// absolute error over all components of all pixels must stay within 1.5 (these plasma
// pictures, of thousands of colours, come out at 1.1 to 1.3) and no component may be off
// by more than 12 (they reach 6 to 9).

struct PcxKindCase {
  const char* name;
  const char* tool;    // "netpbm" or "convert"
  const char* writer;  // writes @OUT@ from a plasma of the case's size
  uint32_t width, height;
  uint8_t bits, planes;  // what the header must say, so the fixture is of its kind
  bool exact;
};

const PcxKindCase kPcxKindCases[] = {
    {"OneBitNetpbm", "netpbm", "-colors 2 ppm:- | ppmtopcx -quiet -packed", 13, 5, 1, 1, true},
    {"TwoBitNetpbm", "netpbm", "-colors 4 ppm:- | ppmtopcx -quiet -packed", 21, 7, 2, 1, true},
    {"FourBitNetpbm", "netpbm", "-colors 16 ppm:- | ppmtopcx -quiet -packed", 15, 9, 4, 1, true},
    {"SixteenColourPlanesNetpbm", "netpbm", "-colors 16 ppm:- | ppmtopcx -quiet", 29, 11, 1, 4,
     true},
    {"EightBitNetpbm", "netpbm", "-colors 200 ppm:- | ppmtopcx -quiet -8bit", 37, 13, 8, 1, true},
    {"EightBitWideLineNetpbm", "netpbm", "-colors 256 ppm:- | ppmtopcx -quiet -8bit", 3001, 3, 8, 1,
     true},
    {"TrueColourFewColoursNetpbm", "netpbm", "-colors 200 ppm:- | ppmtopcx -quiet -24bit", 40, 30,
     8, 3, true},
    {"TrueColourNetpbm", "netpbm", "ppm:- | ppmtopcx -quiet -24bit", 160, 120, 8, 3, false},
    {"TrueColourWideLineNetpbm", "netpbm", "ppm:- | ppmtopcx -quiet -24bit", 1500, 20, 8, 3, false},
    {"EightBitImageMagick", "convert", "-colors 256 pcx:@OUT@", 33, 17, 8, 1, true},
    {"TrueColourImageMagick", "convert", "pcx:@OUT@", 150, 100, 8, 3, false},
    {"TrueColourWithAlphaImageMagick", "convert",
     "-alpha set -channel A -evaluate set 50% +channel pcx:@OUT@", 90, 70, 8, 4, false},
};

void PrintTo(const PcxKindCase& c, std::ostream* os) {
  *os << c.name;
}

class PcxKindTest : public ::testing::TestWithParam<PcxKindCase> {};

TEST_P(PcxKindTest, ShowsTheColoursItsToolReadsBack) {
  const PcxKindCase& c = GetParam();
  const bool netpbm = std::string(c.tool) == "netpbm";
  if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick not installed";
  if (netpbm && (!HaveTool("ppmtopcx") || !HaveTool("pcxtoppm"))) GTEST_SKIP() << "no netpbm";
  Scratch scratch;
  std::string writer = c.writer;
  const std::string out = scratch.Path("in.pcx");
  if (netpbm) {
    writer += " > " + out;
  } else {
    writer.replace(writer.find("@OUT@"), 5, out);
  }
  ASSERT_TRUE(RunShell("convert -seed " + std::to_string(c.width) + " -size " +
                       std::to_string(c.width) + "x" + std::to_string(c.height) +
                       " plasma:fractal " + writer));
  const std::string back = scratch.Path("back.ppm");
  ASSERT_TRUE(RunShell(netpbm ? "pcxtoppm -quiet " + out + " > " + back
                              : "convert " + out + " ppm:" + back));
  std::vector<uint8_t> file = test::ReadBytes(scratch.File("in.pcx"));
  ASSERT_GT(file.size(), kPcxHeaderBytes);
  ASSERT_EQ(file[3], c.bits);
  ASSERT_EQ(file[65], c.planes);
  test::RgbPicture readback = test::ParsePpm(test::ReadBytes(scratch.File("back.ppm")));
  ASSERT_TRUE(readback.ok);

  ImageRecord record = DecodePcx(file);
  ASSERT_EQ(record.error, ImageError::kNone);
  EXPECT_TRUE(record.complete);
  ASSERT_EQ(record.width, c.width);
  ASSERT_EQ(record.height, c.height);
  ASSERT_EQ(readback.width * readback.height, record.pixels.size());
  uint64_t error_sum = 0;
  int worst = 0;
  for (size_t i = 0; i < record.pixels.size(); ++i) {
    const Rgb& colour = record.palette[record.pixels[i]];
    const int shown[3] = {colour.red, colour.green, colour.blue};
    for (int k = 0; k < 3; ++k) {
      const int error = std::abs(shown[k] - (readback.rgb[3 * i + k] >> 2));
      error_sum += uint64_t(error);
      worst = std::max(worst, error);
    }
    if (c.exact && worst != 0) FAIL() << "pixel " << i << " index " << int(record.pixels[i]);
  }
  const double mean = double(error_sum) / double(3 * record.pixels.size());
  RecordProperty("mean_error", std::to_string(mean));
  EXPECT_LE(mean, 1.5);
  EXPECT_LE(worst, 12);
}

INSTANTIATE_TEST_SUITE_P(Tools, PcxKindTest, ::testing::ValuesIn(kPcxKindCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Hand-made PCX files.

struct PcxFile {
  uint16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  uint8_t bits = 8;
  uint8_t planes = 1;
  uint16_t bytes_per_plane = 1;
  std::vector<uint8_t> data;
  bool palette_marker = true;           // the 0Ch byte writers put before the palette
  uint8_t palette_value = 0x40;         // every palette byte, unless set below
  std::vector<uint8_t> palette;         // when not empty: the last 768 bytes
  std::vector<uint8_t> header_palette;  // up to 48 bytes at offset 16
};

std::vector<uint8_t> Build(const PcxFile& pcx) {
  std::vector<uint8_t> out(kPcxHeaderBytes, 0);
  out[0] = 0x0A;
  out[1] = 5;
  out[2] = 1;
  out[3] = pcx.bits;
  std::copy(pcx.header_palette.begin(), pcx.header_palette.end(), out.begin() + 16);
  auto put16 = [&out](size_t at, uint16_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
  };
  put16(4, pcx.xmin);
  put16(6, pcx.ymin);
  put16(8, pcx.xmax);
  put16(10, pcx.ymax);
  out[65] = pcx.planes;
  put16(66, pcx.bytes_per_plane);
  out.insert(out.end(), pcx.data.begin(), pcx.data.end());
  if (pcx.palette_marker) out.push_back(0x0C);
  if (pcx.palette.empty()) {
    out.insert(out.end(), 768, pcx.palette_value);
  } else {
    out.insert(out.end(), pcx.palette.begin(), pcx.palette.end());
  }
  return out;
}

PcxFile Sized(uint16_t width, uint16_t height, uint16_t bytes_per_plane,
              std::vector<uint8_t> data) {
  PcxFile pcx;
  pcx.xmax = uint16_t(width - 1);
  pcx.ymax = uint16_t(height - 1);
  pcx.bytes_per_plane = bytes_per_plane;
  pcx.data = std::move(data);
  return pcx;
}

struct PcxCase {
  const char* name;
  PcxFile file;
  uint16_t width, height;
  std::vector<uint8_t> pixels;
  bool complete;
};

std::vector<PcxCase> PcxCases() {
  std::vector<PcxCase> cases;
  cases.push_back(
      {"RunCrossesTheLineEnd", Sized(3, 2, 3, {0xC5, 7, 2}), 3, 2, {7, 7, 7, 7, 7, 2}, true});
  cases.push_back(
      {"RunOfZeroConsumesItsValue", Sized(2, 1, 2, {0xC0, 9, 1, 2}), 2, 1, {1, 2}, true});
  std::vector<uint8_t> longest(63, 5);
  longest.push_back(6);
  cases.push_back({"LongestRunThenLiteral", Sized(64, 1, 64, {0xFF, 5, 6}), 64, 1, longest, true});
  cases.push_back(
      {"ValueWithTopBitsSetComesAsRun", Sized(1, 1, 1, {0xC1, 0xC5}), 1, 1, {0xC5}, true});
  PcxFile offset = Sized(3, 1, 3, {1, 2, 3});
  offset.xmin = 10;
  offset.xmax = 12;
  offset.ymin = 4;
  offset.ymax = 4;
  cases.push_back({"MinimumsOffsetTheSize", offset, 3, 1, {1, 2, 3}, true});
  cases.push_back({"PaddingPastTheWidthIsDropped",
                   Sized(2, 2, 3, {1, 2, 9, 3, 4, 9}),
                   2,
                   2,
                   {1, 2, 3, 4},
                   true});
  cases.push_back({"WidthPastTheScanLineIsZero",
                   Sized(4, 2, 2, {1, 2, 3, 4}),
                   4,
                   2,
                   {1, 2, 0, 0, 3, 4, 0, 0},
                   true});

  // Data run to the end of the file, the palette included: rows left after the data take
  // the palette's bytes, then the file ends and the part row so far is kept.
  PcxFile cut = Sized(2, 1000, 2, {1, 2, 3});
  cut.palette_marker = false;
  cut.palette_value = 5;
  std::vector<uint8_t> kept(2000, 0);
  std::fill(kept.begin(), kept.begin() + 771, 5);
  kept[0] = 1;
  kept[1] = 2;
  kept[2] = 3;
  cases.push_back({"FileEndsBeforeTheLastRow", cut, 2, 1000, kept, false});
  PcxFile cut_run = cut;
  cut_run.palette.assign(768, 5);
  cut_run.palette.back() = 0xC5;
  kept[770] = 0;
  cases.push_back({"FileEndsInsideARun", cut_run, 2, 1000, kept, false});

  // 1025 bytes: the first two, then runs of 63 x 16 and 15.
  std::vector<uint8_t> long_line = {1, 2};
  for (int i = 0; i < 16; ++i) long_line.insert(long_line.end(), {0xFF, 9});
  long_line.insert(long_line.end(), {0xCF, 9});
  cases.push_back(
      {"ScanLineLongerThan1024Bytes", Sized(2, 1, 1025, long_line), 2, 1, {1, 2}, true});

  // Packed and planar kinds: pixels leftmost in the high bits, padding bits dropped.
  PcxFile one_bit = Sized(10, 1, 2, {0xA5, 0x40});
  one_bit.bits = 1;
  cases.push_back({"OneBitPixels", one_bit, 10, 1, {1, 0, 1, 0, 0, 1, 0, 1, 0, 1}, true});
  PcxFile two_bit = Sized(5, 1, 2, {0x1B, 0x80});
  two_bit.bits = 2;
  cases.push_back({"TwoBitPixels", two_bit, 5, 1, {0, 1, 2, 3, 2}, true});
  PcxFile four_bit = Sized(3, 1, 2, {0x12, 0x30});
  four_bit.bits = 4;
  cases.push_back({"FourBitPixels", four_bit, 3, 1, {1, 2, 3}, true});
  // Four planes of one byte: plane p gives bit p. A run of 0Fh covers all four planes of
  // the first line; a run of 40h goes from the second line's plane 1 to the third's plane 1.
  PcxFile planar = Sized(8, 3, 1, {0xC4, 0x0F, 0x80, 0xC5, 0x40, 0x00, 0x01});
  planar.bits = 1;
  planar.planes = 4;
  cases.push_back({"RunsAcrossPlanesAndLines",
                   planar,
                   8,
                   3,
                   {0, 0, 0, 0, 15, 15, 15, 15, 1, 14, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 8},
                   true});
  PcxFile wide = Sized(20, 1, 1, {0xC1, 0xFF});
  wide.bits = 1;
  std::vector<uint8_t> wide_pixels(20, 0);
  std::fill(wide_pixels.begin(), wide_pixels.begin() + 8, 1);
  cases.push_back({"PixelsPastTheLineAreZero", wide, 20, 1, wide_pixels, true});
  return cases;
}

TEST(PcxHandMade, Decodes) {
  for (const PcxCase& c : PcxCases()) {
    SCOPED_TRACE(c.name);
    ImageRecord record = DecodePcx(Build(c.file));
    EXPECT_EQ(record.error, ImageError::kNone);
    EXPECT_EQ(record.width, c.width);
    EXPECT_EQ(record.height, c.height);
    EXPECT_EQ(record.complete, c.complete);
    EXPECT_EQ(record.pixels, c.pixels);
  }
}

// Long lines of mixed literals, single high values, runs of every length and zero runs,
// across line ends, with and without a padding byte per line.
TEST(PcxHandMade, RandomTokensOnWideLines) {
  for (uint16_t padding : {0, 1}) {
    SCOPED_TRACE(padding);
    const uint16_t width = 300, height = 40;
    const uint16_t line = width + padding;
    std::mt19937 random(line);
    std::vector<uint8_t> data, decoded;
    while (decoded.size() < size_t{line} * height) {
      uint32_t kind = random() % 10;
      uint8_t value = uint8_t(random());
      if (kind < 4 && value < 0xC0) {
        data.push_back(value);
        decoded.push_back(value);
      } else {
        uint8_t count = kind == 9 ? 0 : kind < 6 ? 1 : uint8_t(1 + random() % 63);
        data.insert(data.end(), {uint8_t(0xC0 | count), value});
        decoded.insert(decoded.end(), count, value);
      }
    }
    std::vector<uint8_t> expected;
    for (size_t y = 0; y < height; ++y) {
      expected.insert(expected.end(), decoded.begin() + long(y * line),
                      decoded.begin() + long(y * line + width));
    }
    ImageRecord record = DecodePcx(Build(Sized(width, height, line, data)));
    EXPECT_TRUE(record.complete);
    EXPECT_EQ(record.pixels, expected);
  }
}

TEST(PcxHandMade, EightBitPaletteFollowsTheMarkerElseGreyRamp) {
  for (bool marker : {true, false}) {
    SCOPED_TRACE(marker);
    PcxFile pcx = Sized(1, 1, 1, {3});
    pcx.palette_marker = marker;
    for (int i = 0; i < 768; ++i) pcx.palette.push_back(uint8_t(i * 5));
    ImageRecord record = DecodePcx(Build(pcx));
    if (marker) {
      EXPECT_EQ(record.palette[0], (Rgb{0, 1, 2}));
      EXPECT_EQ(record.palette[255],
                (Rgb{uint8_t((765 * 5 & 255) >> 2), uint8_t((766 * 5 & 255) >> 2),
                     uint8_t((767 * 5 & 255) >> 2)}));
    } else {
      EXPECT_EQ(record.palette[0], (Rgb{0, 0, 0}));
      EXPECT_EQ(record.palette[130], (Rgb{32, 32, 32}));
      EXPECT_EQ(record.palette[255], (Rgb{63, 63, 63}));
    }
  }
}

// The header palette's 16 colours for the packed and planar kinds; black and white for a
// one-bit file whose first two entries are alike.
TEST(PcxHandMade, HeaderPaletteForFewColours) {
  std::vector<uint8_t> header(48);
  for (int i = 0; i < 48; ++i) header[size_t(i)] = uint8_t(4 * i);
  struct Kind {
    uint8_t bits, planes;
    int colours;
  };
  for (Kind kind : {Kind{1, 1, 2}, Kind{2, 1, 4}, Kind{4, 1, 16}, Kind{1, 4, 16}}) {
    SCOPED_TRACE(int(kind.bits) * 10 + kind.planes);
    PcxFile pcx = Sized(1, 1, 1, std::vector<uint8_t>(kind.planes, 0));
    pcx.bits = kind.bits;
    pcx.planes = kind.planes;
    pcx.header_palette = header;
    ImageRecord record = DecodePcx(Build(pcx));
    ASSERT_EQ(record.error, ImageError::kNone);
    for (int i = 0; i < 16; ++i) {
      const Rgb expected =
          i < kind.colours ? Rgb{uint8_t(3 * i), uint8_t(3 * i + 1), uint8_t(3 * i + 2)} : Rgb{};
      EXPECT_EQ(record.palette[size_t(i)], expected) << i;
    }
  }
  PcxFile mono = Sized(1, 1, 1, {0});
  mono.bits = 1;
  ImageRecord record = DecodePcx(Build(mono));
  EXPECT_EQ(record.palette[0], (Rgb{0, 0, 0}));
  EXPECT_EQ(record.palette[1], (Rgb{63, 63, 63}));
}

// Red, green and blue planes (and an alpha plane not used); a run crosses from red into
// green. Three colours: an exact palette.
TEST(PcxHandMade, TrueColourPlanes) {
  for (uint8_t planes : {3, 4}) {
    SCOPED_TRACE(int(planes));
    std::vector<uint8_t> data = {0xC3, 200, 40, 0x80, 0xC1, 0xFC};
    if (planes == 4) data.insert(data.end(), {7, 7});
    PcxFile pcx = Sized(2, 1, 2, data);
    pcx.planes = planes;
    ImageRecord record = DecodePcx(Build(pcx));
    ASSERT_EQ(record.error, ImageError::kNone);
    EXPECT_TRUE(record.complete);
    ASSERT_EQ(record.pixels.size(), 2u);
    EXPECT_EQ(record.palette[record.pixels[0]], (Rgb{50, 50, 32}));
    EXPECT_EQ(record.palette[record.pixels[1]], (Rgb{50, 10, 63}));
  }
}

TEST(PcxHandMade, OtherKindsAreRefused) {
  struct Kind {
    uint8_t bits, planes;
  };
  for (Kind kind : {Kind{8, 2}, Kind{8, 0}, Kind{1, 2}, Kind{1, 3}, Kind{4, 4}, Kind{2, 4},
                    Kind{16, 1}, Kind{0, 1}, Kind{8, 5}}) {
    SCOPED_TRACE(int(kind.bits) * 10 + kind.planes);
    PcxFile pcx = Sized(2, 1, 2, {1, 2, 3, 4});
    pcx.bits = kind.bits;
    pcx.planes = kind.planes;
    ImageRecord record = DecodePcx(Build(pcx));
    EXPECT_EQ(record.error, ImageError::kBadLayout);
    EXPECT_TRUE(record.pixels.empty());
  }
}

TEST(PcxHandMade, ShortFilesAndRefusedStore) {
  std::vector<uint8_t> file = Build(Sized(2, 2, 2, {1, 2, 3, 4}));
  EXPECT_EQ(DecodePcx(std::span(file).first(100)).error, ImageError::kReadPastEnd);
  EXPECT_EQ(DecodePcx(std::span(file).first(127)).error, ImageError::kReadPastEnd);
  ImageRecord header_only = DecodePcx(std::span(file).first(128));
  EXPECT_EQ(header_only.error, ImageError::kNone);
  EXPECT_FALSE(header_only.complete);
  EXPECT_EQ(DecodePcx(file, DecodeLimits{3}).error, ImageError::kNoMemory);
}

// ---------------------------------------------------------------------------------------
// RIX.

std::vector<uint8_t> RixFile(uint16_t width, uint16_t height, std::vector<uint8_t> pixels) {
  std::vector<uint8_t> out = {'R',
                              'I',
                              'X',
                              '3',
                              uint8_t(width),
                              uint8_t(width >> 8),
                              uint8_t(height),
                              uint8_t(height >> 8),
                              0xAF,
                              0x00};
  for (int i = 0; i < 768; ++i) out.push_back(uint8_t(i % 64));
  out.insert(out.end(), {0xEE, 0xEF});  // the two bytes before the pixels
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

TEST(Rix, FirstPixelIsTheByteAt780) {
  std::vector<uint8_t> file = RixFile(3, 2, {10, 11, 12, 13, 14, 15});
  ASSERT_EQ(file[kRixPixelOffset], 10);
  ImageRecord record = DecodeStillImage(file);
  EXPECT_EQ(record.error, ImageError::kNone);
  EXPECT_TRUE(record.complete);
  EXPECT_EQ(record.width, 3);
  EXPECT_EQ(record.height, 2);
  EXPECT_EQ(record.pixels, (std::vector<uint8_t>{10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(record.palette[0], (Rgb{0, 1, 2}));
  EXPECT_EQ(record.palette[255], (Rgb{765 % 64, 766 % 64, 767 % 64}));
}

TEST(Rix, PaletteKeepsTheLowSixBits) {
  std::vector<uint8_t> file = RixFile(1, 1, {0});
  file[10] = 0xFF;
  file[11] = 0x40;
  EXPECT_EQ(DecodeRix(file).palette[0], (Rgb{63, 0, 2}));
}

TEST(Rix, ShortPixelsKeepWhatIsThere) {
  ImageRecord record = DecodeRix(RixFile(3, 2, {10, 11, 12, 13}));
  EXPECT_EQ(record.error, ImageError::kNone);
  EXPECT_FALSE(record.complete);
  EXPECT_EQ(record.pixels, (std::vector<uint8_t>{10, 11, 12, 13, 0, 0}));
}

TEST(Rix, HeaderCutIsReadPastEnd) {
  std::vector<uint8_t> file = RixFile(1, 1, {});
  EXPECT_EQ(DecodeRix(file).error, ImageError::kNone);
  EXPECT_EQ(DecodeRix(std::span(file).first(779)).error, ImageError::kReadPastEnd);
}

}  // namespace
}  // namespace viewers
