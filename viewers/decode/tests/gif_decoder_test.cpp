// GIF reader: pictures made by ImageMagick, netpbm and giflib's gifbuild, checked against
// giflib's readback; hand-made LZW streams for the decoder's rules; malformed files
// grouped by the stage that must refuse or stop them.
#include "viewers/decode/gif_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "viewers/decode/tests/tool_support.h"

namespace viewers {
namespace {

using test::GifReadback;
using test::HaveTool;
using test::RunShell;
using test::Scratch;

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Index of the first differing pixel, or -1; keeps failures short on big pictures.
long FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return long(std::min(a.size(), b.size()));
  auto it = std::mismatch(a.begin(), a.end(), b.begin());
  return it.first == a.end() ? -1 : long(it.first - a.begin());
}

// Index of the first pixel whose colour differs, or -1.
long FirstColourDifference(const ImageRecord& record, const std::vector<Rgb>& colours) {
  if (record.pixels.size() != colours.size())
    return long(std::min(record.pixels.size(), colours.size()));
  for (size_t i = 0; i < colours.size(); ++i) {
    if (!(record.palette[record.pixels[i]] == colours[i])) return long(i);
  }
  return -1;
}

// The two forms of the LZW string table, which must give the same pictures.
constexpr GifTableForm kTableForms[] = {GifTableForm::kHead, GifTableForm::kChunk};

const char* FormName(GifTableForm form) {
  return form == GifTableForm::kHead ? "head table" : "chunk table";
}

// The record form of DecodeGif with the table form named.
ImageRecord DecodeWith(const std::vector<uint8_t>& file, GifTableForm form) {
  PixelStore store;
  ImageRecord record = DecodeGif(file, store, form);
  if (record.error == ImageError::kNone) record.pixels = store.TakePixels();
  return record;
}

// Files of one palette must give its indices and the palette as they stand; files whose
// images have tables of their own, every pixel's colour (the palette is made anew).
void ExpectSameAsReadback(const ImageRecord& record, const GifReadback& readback) {
  ASSERT_TRUE(readback.ok);
  EXPECT_EQ(record.error, ImageError::kNone);
  EXPECT_TRUE(record.complete);
  EXPECT_EQ(record.width, readback.width);
  EXPECT_EQ(record.height, readback.height);
  if (readback.one_palette) {
    EXPECT_EQ(record.palette, readback.palette);
    EXPECT_EQ(FirstDifference(record.pixels, readback.pixels), -1);
  } else {
    EXPECT_EQ(FirstColourDifference(record, readback.colours), -1);
  }
}

// ---------------------------------------------------------------------------------------
// Pictures written by independent tools.

struct ToolCase {
  const char* name;
  const char* tools;    // programs the case needs
  const char* command;  // writes @OUT@ (gifbuild cases read @TXT@)
  const char* gifbuild_text;
  const char* signature;
  bool interlaced;
  bool local_table;
  int images;
};

const std::string kLongComment(600, 'x');  // three sub-blocks of up to 255 bytes

const ToolCase kToolCases[] = {
    {"OneByOneNetpbm", "ppmmake pamtogif", "ppmmake rgb:10/20/30 1 1 | pamtogif -quiet > @OUT@",
     nullptr, "GIF87a", false, false, 1},
    {"TwoColours", "convert", "convert -size 33x17 pattern:checkerboard -colors 2 @OUT@", nullptr,
     "GIF89a", false, false, 1},
    {"FourColours", "convert", "convert -seed 1 -size 40x30 plasma:fractal -colors 4 @OUT@",
     nullptr, "GIF89a", false, false, 1},
    {"SixteenColoursNetpbm", "convert pamtogif",
     "convert -seed 2 -size 64x48 plasma:fractal -colors 16 ppm:- | pamtogif -quiet > @OUT@",
     nullptr, "GIF87a", false, false, 1},
    {"TwoHundredFiftySixColours", "convert",
     "convert -seed 3 -size 200x150 plasma:fractal -colors 256 @OUT@", nullptr, "GIF89a", false,
     false, 1},
    {"Interlaced", "convert",
     "convert -seed 4 -size 123x37 plasma:fractal -colors 256 -interlace GIF @OUT@", nullptr,
     "GIF89a", true, false, 1},
    {"InterlacedNetpbm", "convert pamtogif",
     "convert -seed 5 -size 50x13 plasma:fractal -colors 100 ppm:- | pamtogif -quiet -interlace "
     "> @OUT@",
     nullptr, "GIF87a", true, false, 1},
    // Equal rows: strings grow past eight pixels and run across row ends.
    {"RepeatedRowsMakeLongStrings", "convert",
     "convert -size 64x64 gradient: -rotate 90 -colors 32 @OUT@", nullptr, "GIF89a", false, false,
     1},
    // Flat shapes: strings of hundreds of pixels, running across many rows.
    {"FlatShapesMakeVeryLongStrings", "convert",
     "convert -size 300x200 xc:navy +antialias -fill gold -draw 'rectangle 30,20 270,180' "
     "-fill red -draw 'circle 150,100 150,170' @OUT@",
     nullptr, "GIF89a", false, false, 1},
    // Random colours: nearly every code a root.
    {"NoiseOfOnePixelACode", "convert",
     "convert -seed 9 -size 64x64 xc: +noise Random -colors 256 @OUT@", nullptr, "GIF89a", false,
     false, 1},
    {"WiderThan1024", "convert", "convert -seed 7 -size 1500x5 plasma:fractal -colors 256 @OUT@",
     nullptr, "GIF89a", false, false, 1},
    // Two frames: a loop (application) extension, a 600-byte comment, and a second frame
    // with its own colour table drawn over the first.
    {"CommentLoopAndSecondFrame", "convert",
     "convert -seed 6 -size 30x20 plasma:fractal -colors 8 \\( -size 12x7 xc:red xc:blue "
     "+append \\) -loop 0 -set comment @COMMENT@ @OUT@",
     nullptr, "GIF89a", false, true, 2},
    {"ExtensionsOfSeveralSubBlocks", "gifbuild", "gifbuild @TXT@ > @OUT@",
     "screen width 5\nscreen height 3\nscreen map\n\trgb 0 0 0 is a\n\trgb 250 128 7 is b\n"
     "\trgb 12 99 200 is c\nend\n"
     "comment\nfirst sub-block\nsecond sub-block\nthird sub-block\nend\n"
     "extension ff\nSNXTEST1.0\n\\001\\002\\003\nlast one\nend\n"
     "image\nimage bits 5 by 3\nabcba\nbcacb\ncabac\n",
     "GIF89a", false, false, 1},
    {"LocalTableIsThePalette", "gifbuild", "gifbuild @TXT@ > @OUT@",
     "screen width 6\nscreen height 4\nscreen map\n\trgb 1 2 3 is a\n\trgb 4 5 6 is b\nend\n"
     "image\nimage map\n\trgb 200 0 0 is r\n\trgb 0 200 0 is g\n\trgb 0 0 200 is u\nend\n"
     "image bits 6 by 4\nrgurgu\nguguru\nuurrgg\nrgurgu\n"
     "image\nimage left 2\nimage top 1\nimage bits 3 by 2\nbab\naba\n",
     "GIF87a", false, true, 2},
    // The second image is interlaced and runs over the right and bottom edges.
    {"ImagesPlacedAndClipped", "gifbuild", "gifbuild @TXT@ > @OUT@",
     "screen width 8\nscreen height 6\nscreen map\n\trgb 0 0 0 is a\n\trgb 255 0 0 is b\n"
     "\trgb 0 255 0 is c\n\trgb 0 0 255 is d\nend\n"
     "image\nimage left 1\nimage top 1\nimage bits 4 by 3\nbcdb\ncdbc\ndbcd\n"
     "image\nimage left 5\nimage top 2\nimage interlaced\nimage bits 6 by 9\n"
     "dcbddd\ncbdccc\nbdcbbb\ndddddd\nbbbbbb\ncccccc\nbcdbcd\ndcbdcb\ncdcdcd\n",
     "GIF87a", true, false, 2},
    // Bit 3 of the screen's packed byte set: the table is still 2^(n+1) entries.
    {"SortedGlobalTable", "gifbuild", "gifbuild @TXT@ > @OUT@",
     "screen width 4\nscreen height 2\nscreen map\n\tsort flag on\n\trgb 9 9 9 is a\n"
     "\trgb 90 90 90 is b\n\trgb 200 200 200 is c\nend\n"
     "image\nimage bits 4 by 2\nabca\ncbac\n",
     "GIF87a", false, false, 1},
};

void PrintTo(const ToolCase& c, std::ostream* os) {
  *os << c.name;
}

class GifToolTest : public ::testing::TestWithParam<ToolCase> {};

TEST_P(GifToolTest, DecodesWhatGiflibReadsBack) {
  const ToolCase& c = GetParam();
  std::istringstream tools(c.tools);
  for (std::string tool; tools >> tool;) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  if (!HaveTool("gifbuild")) GTEST_SKIP() << "gifbuild is not installed";
  Scratch scratch;
  if (c.gifbuild_text)
    test::WriteBytes(
        scratch.File("in.txt"),
        std::span(reinterpret_cast<const uint8_t*>(c.gifbuild_text), std::strlen(c.gifbuild_text)));
  std::string command = Replace(c.command, "@OUT@", scratch.Path("in.gif"));
  command = Replace(command, "@TXT@", scratch.Path("in.txt"));
  command = Replace(command, "@COMMENT@", kLongComment);
  ASSERT_TRUE(RunShell(command)) << command;

  std::vector<uint8_t> file = test::ReadBytes(scratch.File("in.gif"));
  ASSERT_GE(file.size(), 6u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 6), c.signature);
  GifReadback readback = test::ReadBackGif(scratch, "in.gif");
  // The fixture has what the case is about.
  EXPECT_EQ(readback.any_interlaced, c.interlaced);
  EXPECT_EQ(readback.any_local_table, c.local_table);
  EXPECT_EQ(readback.images, c.images);

  ExpectSameAsReadback(DecodeGif(file), readback);
  for (GifTableForm form : kTableForms) {
    SCOPED_TRACE(FormName(form));
    ExpectSameAsReadback(DecodeWith(file, form), readback);
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, GifToolTest, ::testing::ValuesIn(kToolCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A photographic 4000 x 3000 picture of 256 colours, made at test time.
TEST(GifBigPicture, DecodesWhatGiflibReadsBack) {
  if (!HaveTool("convert") || !HaveTool("gifbuild")) GTEST_SKIP() << "tools not installed";
  Scratch scratch;
  ASSERT_TRUE(RunShell("convert -seed 8 -size 4000x3000 plasma:fractal -colors 256 " +
                       scratch.Path("big.gif")));
  std::vector<uint8_t> file = test::ReadBytes(scratch.File("big.gif"));
  ExpectSameAsReadback(DecodeGif(file), test::ReadBackGif(scratch, "big.gif"));
}

// gifbuild always sets the global-table flag; clearing it (no table bytes follow) makes a
// file whose only colours are the first image's own table.
TEST(GifNoGlobalTable, FirstImageTableIsThePalette) {
  if (!HaveTool("gifbuild")) GTEST_SKIP() << "gifbuild is not installed";
  Scratch scratch;
  const char* text =
      "screen width 6\nscreen height 4\n"
      "image\nimage left 1\nimage top 1\nimage interlaced\nimage map\n"
      "\trgb 255 0 0 is r\n\trgb 0 255 0 is g\n\trgb 0 0 255 is b\nend\n"
      "image bits 4 by 3\nrgbr\ngbrg\nbrgb\n";
  test::WriteBytes(scratch.File("in.txt"),
                   std::span(reinterpret_cast<const uint8_t*>(text), std::strlen(text)));
  ASSERT_TRUE(RunShell("gifbuild " + scratch.Path("in.txt") + " > " + scratch.Path("in.gif")));
  std::vector<uint8_t> file = test::ReadBytes(scratch.File("in.gif"));
  ASSERT_GT(file.size(), 13u);
  ASSERT_EQ(file[13], 0x2C) << "expected the image right after the screen descriptor";
  file[10] &= 0x7F;
  test::WriteBytes(scratch.File("in.gif"), file);
  GifReadback readback = test::ReadBackGif(scratch, "in.gif");
  ExpectSameAsReadback(DecodeGif(file), readback);
  EXPECT_EQ(readback.palette[2], (Rgb{0, 0, 63}));
}

// ---------------------------------------------------------------------------------------
// The first frame of files with Graphic Control Extensions, written by gifbuild and
// compared with the frame ImageMagick composes (-coalesce), laid on colour 0 of the global
// table where it is transparent. Exact cases must match colour for colour; the case of
// more than 256 colours is measured as the PCX true-colour files are: mean absolute error
// per component on the 0..63 scale within 1.5, none off by more than 12.

// Screen 6 x 4 over a global table: a (10, 20, 30) the background, b red, c green, d blue.
const std::string kScreen =
    "screen width 6\nscreen height 4\nscreen map\n\trgb 10 20 30 is a\n\trgb 255 0 0 is b\n"
    "\trgb 0 255 0 is c\n\trgb 0 0 255 is d\nend\n";

std::string Control(int disposal, int delay, int transparent) {
  return "graphics control\n\tdisposal mode " + std::to_string(disposal) +
         "\n\tuser input flag off\n\tdelay " + std::to_string(delay) + "\n\ttransparent index " +
         std::to_string(transparent) + "\nend\n";
}

const std::string kFullRed = "image\nimage bits 6 by 4\nbbbbbb\nbbbbbb\nbbbbbb\nbbbbbb\n";
const std::string kGreenBox = "image\nimage left 1\nimage top 1\nimage bits 3 by 2\nccc\nccc\n";
// Blue with see-through holes (index 0) at (3, 2) .. (5, 3), running off the right edge.
const std::string kHoledBlue = "image\nimage left 3\nimage top 2\nimage bits 4 by 2\ndada\nadad\n";

// A tile of the screen with a table of its own: colours key0, key1 of (r, g, b) values.
std::string OwnTableTile(int left, int top, const char* rows, int r, int g, int b) {
  return "image\nimage left " + std::to_string(left) + "\nimage top " + std::to_string(top) +
         "\nimage map\n\trgb " + std::to_string(r) + " " + std::to_string(g) + " " +
         std::to_string(b) + " is x\n\trgb " + std::to_string(255 - r) + " " + std::to_string(b) +
         " " + std::to_string(g) + " is y\nend\nimage bits 3 by 2\n" + rows;
}

// Four 16 x 16 tiles on a 32 x 32 screen, each with a table of 256 colours of its own
// (1024 colours in all, a smooth spread as in a tiled photograph).
std::string ManyColourTiles() {
  std::string text =
      "screen width 32\nscreen height 32\nscreen map\n\trgb 0 0 0\n\trgb 255 255 255\nend\n";
  for (int t = 0; t < 4; ++t) {
    text += "image\nimage left " + std::to_string(16 * (t % 2)) + "\nimage top " +
            std::to_string(16 * (t / 2)) + "\nimage map\n";
    for (int i = 0; i < 256; ++i) {
      text += "\trgb " + std::to_string(64 * t + (i % 16) * 4) + " " +
              std::to_string(40 + (i / 16) * 4) + " " + std::to_string(100 + 10 * t) + "\n";
    }
    text += "end\nimage bits 16 by 16 hex\n";
    static const char kHex[] = "0123456789abcdef";
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const int i = (y * 16 + x * 7 + t * 31) & 255;
        text += kHex[i >> 4];
        text += kHex[i & 15];
      }
      text += "\n";
    }
  }
  return text;
}

struct FrameCase {
  const char* name;
  std::string text;
  int frame;  // the coalesced frame that is the first frame
  bool exact;
};

std::vector<FrameCase> FrameCases() {
  return {
      {"TransparentPixelsLeaveWhatIsBeneath",
       kScreen + kFullRed + Control(1, 0, -1) + Control(0, 10, 0) + kHoledBlue, 1, true},
      {"FirstImageTransparentOverBackground", kScreen + Control(0, 0, 0) + kHoledBlue, 0, true},
      {"RestoreToBackgroundBetweenImages",
       kScreen + Control(1, 0, -1) + kFullRed + Control(2, 0, -1) + kGreenBox + Control(0, 5, 0) +
           kHoledBlue,
       2, true},
      {"RestoreToPreviousBetweenImages",
       kScreen + Control(1, 0, -1) + kFullRed + Control(3, 0, -1) + kGreenBox + Control(0, 5, 0) +
           kHoledBlue,
       2, true},
      {"FrameEndsAtTheFirstDelay",
       kScreen + Control(0, 20, -1) + kFullRed + Control(0, 20, -1) + kGreenBox, 0, true},
      {"TwoImagesWithoutDelayAreOneFrame", kScreen + kFullRed + kGreenBox, 1, true},
      {"LocalTablesOnLaterImages",
       kScreen + kFullRed + OwnTableTile(0, 0, "xyx\nyxy\n", 200, 100, 50) +
           OwnTableTile(3, 2, "yyx\nxyy\n", 30, 60, 90),
       2, true},
      // The first tile is partly see-through, so ImageMagick composes over transparency.
      {"OwnTablesWithDisposalAndTransparency",
       kScreen + Control(0, 0, 1) + OwnTableTile(0, 0, "xyx\nyxy\n", 200, 100, 50) +
           Control(2, 0, -1) + OwnTableTile(2, 1, "yyy\nyyy\n", 30, 60, 90) + Control(0, 7, 0) +
           OwnTableTile(3, 2, "xyx\nyxy\n", 90, 180, 20),
       2, true},
      {"MoreThan256ColoursAreQuantised", ManyColourTiles(), 3, false},
  };
}

TEST(GifFirstFrame, ComposedAsImageMagickComposesIt) {
  if (!HaveTool("gifbuild") || !HaveTool("convert")) GTEST_SKIP() << "tools not installed";
  for (const FrameCase& c : FrameCases()) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    test::WriteBytes(scratch.File("in.txt"),
                     std::span(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()));
    ASSERT_TRUE(RunShell("gifbuild " + scratch.Path("in.txt") + " > " + scratch.Path("in.gif")));
    std::vector<uint8_t> file = test::ReadBytes(scratch.File("in.gif"));
    ASSERT_GT(file.size(), 16u);
    const Rgb background{file[13], file[14], file[15]};  // colour 0 of the global table
    test::RgbPicture frame = test::ReadBackGifFrame(scratch, "in.gif", c.frame, background);
    ASSERT_TRUE(frame.ok);

    ImageRecord record = DecodeGif(file);
    ASSERT_EQ(record.error, ImageError::kNone);
    EXPECT_TRUE(record.complete);
    ASSERT_EQ(size_t{record.width} * record.height, size_t{frame.width} * frame.height);
    uint64_t error_sum = 0;
    int worst = 0;
    for (size_t i = 0; i < record.pixels.size(); ++i) {
      const Rgb& colour = record.palette[record.pixels[i]];
      const int shown[3] = {colour.red, colour.green, colour.blue};
      for (int k = 0; k < 3; ++k) {
        const int error = std::abs(shown[k] - (frame.rgb[3 * i + k] >> 2));
        error_sum += uint64_t(error);
        worst = std::max(worst, error);
      }
      if (c.exact && worst != 0) {
        ADD_FAILURE() << "pixel " << i % record.width << ", " << i / record.width;
        break;
      }
    }
    EXPECT_LE(double(error_sum) / double(3 * record.pixels.size()), 1.5);
    EXPECT_LE(worst, 12);
  }
}

// ---------------------------------------------------------------------------------------
// Hand-made files.

// Packs codes least significant bit first at the width a decoder reads each one, following
// the decoder's table growth (a stream that does not start with a clear code grows the
// table from its first code on).
class CodeWriter {
 public:
  explicit CodeWriter(int min_code_size)
      : min_code_size_(min_code_size),
        size_(min_code_size + 1),
        next_free_((1u << min_code_size) + 2) {}

  void Put(uint32_t code) {
    for (int i = 0; i < size_; ++i, ++bits_) {
      if (bits_ % 8 == 0) bytes_.push_back(0);
      bytes_.back() |= uint8_t(((code >> i) & 1) << (bits_ % 8));
    }
    const uint32_t clear = 1u << min_code_size_;
    if (code == clear) {
      size_ = min_code_size_ + 1;
      next_free_ = clear + 2;
      after_clear_ = true;
    } else if (code == clear + 1) {
    } else if (after_clear_) {
      after_clear_ = false;
    } else if (next_free_ < (1u << size_)) {
      ++next_free_;
      if (next_free_ == (1u << size_) && size_ < 12) ++size_;
    }
  }

  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  int min_code_size_;
  int size_;
  uint32_t next_free_;
  bool after_clear_ = false;
  size_t bits_ = 0;
  std::vector<uint8_t> bytes_;
};

struct HandImage {
  uint16_t left = 0, top = 0, width = 1, height = 1;
  uint8_t packed = 0;  // flags and table size of the image descriptor
  int local_entries = 0;
  int min_code_size = 2;
  std::vector<uint32_t> codes;
  size_t sub_block = 255;
};

struct HandGif {
  std::string signature = "GIF87a";
  uint16_t width = 1, height = 1;
  int global_size_bits = 1;                      // n of the packed byte; -1 for no global table
  std::vector<std::vector<uint8_t>> extensions;  // whole blocks, put before the images
  std::vector<HandImage> images;
  bool trailer = true;
};

// Table colour i is (4i, 4i + 1, 4i + 2) on the file's 8-bit scale, i on the DAC's.
void PutTable(std::vector<uint8_t>& out, int entries) {
  for (int i = 0; i < entries; ++i) {
    out.insert(out.end(), {uint8_t(4 * i), uint8_t(4 * i + 1), uint8_t(4 * i + 2)});
  }
}

std::vector<uint8_t> Build(const HandGif& gif) {
  std::vector<uint8_t> out(gif.signature.begin(), gif.signature.end());
  auto u16 = [&out](uint16_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)}); };
  u16(gif.width);
  u16(gif.height);
  out.push_back(gif.global_size_bits < 0 ? 0x00 : uint8_t(0x80 | gif.global_size_bits));
  out.insert(out.end(), {0, 0});
  if (gif.global_size_bits >= 0) PutTable(out, 2 << gif.global_size_bits);
  for (const auto& extension : gif.extensions)
    out.insert(out.end(), extension.begin(), extension.end());
  for (const HandImage& image : gif.images) {
    out.push_back(0x2C);
    u16(image.left);
    u16(image.top);
    u16(image.width);
    u16(image.height);
    out.push_back(image.packed);
    PutTable(out, image.local_entries);
    out.push_back(uint8_t(image.min_code_size));
    CodeWriter writer(std::clamp(image.min_code_size, 2, 9));
    for (uint32_t code : image.codes) writer.Put(code);
    const std::vector<uint8_t>& data = writer.bytes();
    for (size_t at = 0; at < data.size(); at += image.sub_block) {
      size_t count = std::min(image.sub_block, data.size() - at);
      out.push_back(uint8_t(count));
      out.insert(out.end(), data.begin() + long(at), data.begin() + long(at + count));
    }
    out.push_back(0);
  }
  if (gif.trailer) out.push_back(0x3B);
  return out;
}

HandGif OneImage(uint16_t width, uint16_t height, std::vector<uint32_t> codes,
                 int min_code_size = 2) {
  HandGif gif;
  gif.width = width;
  gif.height = height;
  HandImage image;
  image.width = width;
  image.height = height;
  image.min_code_size = min_code_size;
  image.codes = std::move(codes);
  gif.images.push_back(image);
  return gif;
}

struct LzwCase {
  const char* name;
  uint16_t width, height;
  int min_code_size;
  std::vector<uint32_t> codes;
  std::vector<uint8_t> pixels;
  bool complete;
};

// Minimum code size 2: clear code 4, end code 5, first free code 6.
const LzwCase kLzwCases[] = {
    // With no leading clear code the first code extends root 0: code 6 is "0 1".
    {"StartsWithoutClearCode", 3, 1, 2, {1, 6, 5}, {1, 0, 1}, true},
    {"CodeEqualToNextFree", 3, 1, 2, {4, 1, 6, 5}, {1, 1, 1}, true},
    {"RepeatedClearCodes", 1, 1, 2, {4, 4, 4, 2, 5}, {2}, true},
    // After the second clear, 6 is defined afresh ("3 3"), not the old "1 2".
    {"ClearForgetsTheTable", 5, 1, 2, {4, 1, 2, 4, 3, 6, 5}, {1, 2, 3, 3, 3}, true},
    {"StringsRunAcrossRows", 2, 3, 2, {4, 1, 6, 7, 5}, {1, 1, 1, 1, 1, 1}, true},
    {"RootsAboveAByteStandForTheirLowByte", 2, 1, 9, {512, 300, 7, 513}, {44, 7}, true},
    {"DataAfterTheLastRowIsNotStored", 2, 1, 2, {4, 1, 2, 3, 1, 5}, {1, 2}, true},
    {"EndCodeBeforeTheLastRow", 2, 1, 2, {4, 1, 5}, {1, 0}, false},
    // 12 bits of 3-bit codes, then 4 bits: two whole bytes, nothing left over to pad.
    {"CodesRunOutWithoutEndCode", 6, 1, 2, {4, 1, 2, 3, 1}, {1, 2, 3, 1, 0, 0}, false},
    {"CodeAboveNextFreeStops", 3, 1, 2, {4, 1, 7, 2, 5}, {1, 0, 0}, false},
    {"CodeAfterClearThatIsNoRootStops", 2, 1, 2, {4, 6, 5}, {0, 0}, false},
};

void PrintTo(const LzwCase& c, std::ostream* os) {
  *os << c.name;
}

class GifLzwTest : public ::testing::TestWithParam<LzwCase> {};

TEST_P(GifLzwTest, Decodes) {
  const LzwCase& c = GetParam();
  HandGif gif = OneImage(c.width, c.height, c.codes, c.min_code_size);
  gif.global_size_bits = 7;
  gif.images[0].sub_block = 1;  // every data byte in a sub-block of its own
  for (GifTableForm form : kTableForms) {
    SCOPED_TRACE(FormName(form));
    ImageRecord record = DecodeWith(Build(gif), form);
    EXPECT_EQ(record.error, ImageError::kNone);
    EXPECT_EQ(record.complete, c.complete);
    EXPECT_EQ(record.pixels, c.pixels);
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, GifLzwTest, ::testing::ValuesIn(kLzwCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A table filled to 4096 entries is kept, and codes stay 12 bits wide, until a clear code.
// giflib, when present, reads the same stream the same way.
TEST(GifLzw, FullTableKeepsDecodingWithoutClear) {
  std::vector<uint32_t> codes = {4};
  std::vector<uint8_t> expected;
  for (int i = 0; i < 4091; ++i) {  // the first adds nothing, the other 4090 fill 6..4095
    codes.push_back(1 + i % 2);
    expected.push_back(uint8_t(1 + i % 2));
  }
  codes.insert(codes.end(), {6, 3, 5});  // entry 6 is "1 2"
  expected.insert(expected.end(), {1, 2, 3});
  HandGif gif = OneImage(uint16_t(expected.size()), 1, codes);
  std::vector<uint8_t> file = Build(gif);

  for (GifTableForm form : kTableForms) {
    SCOPED_TRACE(FormName(form));
    ImageRecord record = DecodeWith(file, form);
    EXPECT_EQ(record.error, ImageError::kNone);
    EXPECT_TRUE(record.complete);
    EXPECT_EQ(FirstDifference(record.pixels, expected), -1);
  }

  if (HaveTool("gifbuild")) {
    Scratch scratch;
    test::WriteBytes(scratch.File("full.gif"), file);
    EXPECT_EQ(FirstDifference(test::ReadBackGif(scratch, "full.gif").pixels, expected), -1);
  }
}

// A plain LZW encoder (clear code first, no clear when the table fills), for pictures of
// known pixels.
std::vector<uint32_t> EncodeLzw(const std::vector<uint8_t>& pixels, int min_code_size) {
  const uint32_t clear = 1u << min_code_size;
  std::map<std::pair<uint32_t, uint8_t>, uint32_t> table;
  uint32_t next_free = clear + 2;
  std::vector<uint32_t> codes = {clear};
  uint32_t string = pixels[0];
  for (size_t i = 1; i < pixels.size(); ++i) {
    auto found = table.find({string, pixels[i]});
    if (found != table.end()) {
      string = found->second;
      continue;
    }
    codes.push_back(string);
    if (next_free < 4096) table[{string, pixels[i]}] = next_free++;
    string = pixels[i];
  }
  codes.insert(codes.end(), {string, clear + 1});
  return codes;
}

// Repeating pixels make strings of every length up to about 80, ending at every place in
// an 8-byte chunk, inside rows and across their ends.
TEST(GifLzw, EncodedPicturesComeBackFromBothForms) {
  struct Picture {
    const char* name;
    uint16_t width, height;
    uint8_t (*pixel)(size_t);
  };
  const Picture pictures[] = {
      {"period five, wide rows", 600, 5, [](size_t i) { return uint8_t(i * 3 % 5); }},
      {"period five, rows of seven", 7, 429, [](size_t i) { return uint8_t(i * 3 % 5); }},
      {"one colour", 60, 50, [](size_t) { return uint8_t(6); }},
      {"steps", 250, 12, [](size_t i) { return uint8_t(i / 40 % 8); }},
  };
  for (const Picture& picture : pictures) {
    SCOPED_TRACE(picture.name);
    std::vector<uint8_t> pixels(size_t{picture.width} * picture.height);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = picture.pixel(i);
    HandGif gif = OneImage(picture.width, picture.height, EncodeLzw(pixels, 3), 3);
    gif.global_size_bits = 2;
    const std::vector<uint8_t> file = Build(gif);
    for (GifTableForm form : kTableForms) {
      SCOPED_TRACE(FormName(form));
      ImageRecord record = DecodeWith(file, form);
      EXPECT_TRUE(record.complete);
      EXPECT_EQ(FirstDifference(record.pixels, pixels), -1);
    }
  }
}

// Interlaced rows reach the sink in storage order and land on their real rows; the image
// is placed inside the screen and clipped at its right edge.
TEST(GifRowSink, InterlacedRowsComeInPassOrderAtTheirPlace) {
  struct Recorder : RowSink {
    bool Start(uint16_t w, uint16_t h) override {
      width = w;
      height = h;
      return ++starts == 1;
    }
    void PutRow(uint16_t y, uint16_t x, std::span<const uint8_t> pixels) override {
      EXPECT_LT(y, height);
      EXPECT_LE(x + pixels.size(), width);
      rows.push_back(y);
      columns.push_back(x);
      lengths.push_back(pixels.size());
    }
    int starts = 0;
    uint16_t width = 0, height = 0;
    std::vector<uint16_t> rows, columns;
    std::vector<size_t> lengths;
  } sink;

  HandGif gif;
  gif.width = 4;
  gif.height = 12;
  HandImage image;
  image.left = 2;
  image.top = 1;
  image.width = 3;
  image.height = 10;
  image.packed = 0x40;
  image.codes = {4};
  for (int i = 0; i < 30; ++i) image.codes.push_back(uint32_t(i / 3 % 4));  // 3 per row
  image.codes.push_back(5);
  gif.images.push_back(image);
  ImageRecord record = DecodeGif(Build(gif), sink);

  EXPECT_EQ(record.error, ImageError::kNone);
  EXPECT_TRUE(record.pixels.empty());
  EXPECT_EQ(sink.starts, 1);
  EXPECT_EQ(sink.rows, (std::vector<uint16_t>{1, 9, 5, 3, 7, 2, 4, 6, 8, 10}));
  EXPECT_EQ(sink.columns, std::vector<uint16_t>(10, 2));
  EXPECT_EQ(sink.lengths, std::vector<size_t>(10, 2));
}

// ---------------------------------------------------------------------------------------
// Malformed files, by the stage that must refuse or stop them.

std::vector<uint8_t> ValidFile() {
  HandGif gif = OneImage(3, 2, {4, 1, 2, 3, 1, 2, 3, 5});
  gif.images[0].sub_block = 1;
  return Build(gif);
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

struct MalformedCase {
  const char* stage;
  const char* name;
  std::vector<uint8_t> file;
  ImageError error;
  bool complete;
  std::vector<uint8_t> pixels;  // checked when error is kNone
};

std::vector<MalformedCase> MalformedCases() {
  std::vector<MalformedCase> cases;
  auto with = [](auto change) {
    HandGif gif = OneImage(3, 2, {4, 1, 2, 3, 1, 2, 3, 5});
    gif.images[0].sub_block = 1;
    change(gif);
    return Build(gif);
  };
  std::vector<uint8_t> valid = ValidFile();
  // The data sub-blocks of ValidFile start after header (13), table (12), descriptor (10)
  // and the code size byte: each is a count of 1 and one byte. The first two bytes hold
  // four 3-bit codes and one 4-bit code: clear, 1, 2, 3, 1.
  const size_t data_at = 13 + 12 + 10 + 1;
  const std::vector<uint8_t> two_bytes = {1, 2, 3, 1, 0, 0};
  const std::vector<uint8_t> all = {1, 2, 3, 1, 2, 3};

  cases.push_back({"Signature",
                   "GIF88a",
                   with([](HandGif& g) { g.signature = "GIF88a"; }),
                   ImageError::kBadHeader,
                   true,
                   {}});
  cases.push_back({"Signature",
                   "LowerCase",
                   with([](HandGif& g) { g.signature = "gif87a"; }),
                   ImageError::kBadHeader,
                   true,
                   {}});
  cases.push_back({"Signature", "FourBytes", Cut(valid, 4), ImageError::kReadPastEnd, true, {}});
  cases.push_back(
      {"Header", "CutInScreenDescriptor", Cut(valid, 10), ImageError::kReadPastEnd, true, {}});
  cases.push_back(
      {"Header", "CutInGlobalTable", Cut(valid, 18), ImageError::kReadPastEnd, true, {}});
  cases.push_back({"ColourTables",
                   "NeitherGlobalNorLocal",
                   with([](HandGif& g) { g.global_size_bits = -1; }),
                   ImageError::kBadHeader,
                   true,
                   {}});
  cases.push_back({"ColourTables",
                   "NoGlobalAndNoImage",
                   with([](HandGif& g) {
                     g.global_size_bits = -1;
                     g.images.clear();
                   }),
                   ImageError::kBadHeader,
                   true,
                   {}});
  cases.push_back({"CodeSize",
                   "One",
                   with([](HandGif& g) { g.images[0].min_code_size = 1; }),
                   ImageError::kBadCodeSize,
                   true,
                   {}});
  cases.push_back({"CodeSize",
                   "Ten",
                   with([](HandGif& g) { g.images[0].min_code_size = 10; }),
                   ImageError::kBadCodeSize,
                   true,
                   {}});
  cases.push_back(
      {"Data", "FileEndsInData", Cut(valid, data_at + 4), ImageError::kNone, false, two_bytes});
  cases.push_back({"Data", "FileEndsInSubBlockCount", Cut(valid, data_at + 5), ImageError::kNone,
                   false, two_bytes});
  cases.push_back({"Data", "FileEndsInDescriptor", Cut(valid, 13 + 12 + 5), ImageError::kNone,
                   false, std::vector<uint8_t>(6, 0)});
  cases.push_back(
      {"Data", "NoTrailer", Cut(valid, valid.size() - 1), ImageError::kNone, false, all});
  cases.push_back({"Data", "ExtensionNeverEnds", with([](HandGif& g) {
                     g.images.clear();
                     g.trailer = false;
                     g.extensions.push_back({0x21, 0xFE, 3, 'a', 'b', 'c'});
                   }),
                   ImageError::kNone, false, std::vector<uint8_t>(6, 0)});
  cases.push_back({"Data", "LocalTableCut",
                   Cut(with([](HandGif& g) {
                         g.images[0].packed = 0x81;
                         g.images[0].local_entries = 4;
                       }),
                       13 + 12 + 10 + 5),
                   ImageError::kNone, false, std::vector<uint8_t>(6, 0)});
  return cases;
}

TEST(GifMalformed, EachStageRefusesOrStops) {
  for (const MalformedCase& c : MalformedCases()) {
    SCOPED_TRACE(std::string(c.stage) + "/" + c.name);
    ImageRecord record = DecodeGif(c.file);
    EXPECT_EQ(record.error, c.error);
    if (c.error == ImageError::kNone) {
      EXPECT_EQ(record.complete, c.complete);
      EXPECT_EQ(record.pixels, c.pixels);
    } else {
      EXPECT_TRUE(record.pixels.empty());
    }
  }
}

TEST(GifMalformed, StoreRefusedIsNoMemory) {
  ImageRecord record = DecodeGif(ValidFile(), DecodeLimits{5});
  EXPECT_EQ(record.error, ImageError::kNoMemory);
  EXPECT_TRUE(record.pixels.empty());
}

// Images after the first frame are passed over, never decoded: a broken one there changes
// nothing, and its code size is not looked at.
TEST(GifFirstFrame, ImagesAfterTheFrameAreNotDecoded) {
  HandGif gif = OneImage(3, 2, {4, 1, 2, 3, 1, 2, 3, 5});
  gif.extensions.push_back({0x21, 0xF9, 4, 0x00, 10, 0, 0, 0});  // delay 10
  HandImage broken;
  broken.width = 3;
  broken.height = 2;
  broken.min_code_size = 11;
  broken.codes = {4, 7, 7, 7};
  gif.images.push_back(broken);
  ImageRecord record = DecodeGif(Build(gif));
  EXPECT_EQ(record.error, ImageError::kNone);
  EXPECT_TRUE(record.complete);
  EXPECT_EQ(record.pixels, (std::vector<uint8_t>{1, 2, 3, 1, 2, 3}));
}

}  // namespace
}  // namespace viewers
