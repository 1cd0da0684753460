/*
 * Builds picture files in memory from computed patterns, so a test can work out the pixels and
 * colours it expects without stored fixtures. The pixel and colour formulas supply the data, and
 * the writers append header, pixels and palette in file order and return the finished bytes. GIF
 * and PCX files get colours shifted up to 8 bits, while PAL, RIX and screen images keep components
 * of 0..63. Callers pass width * height pixels, row by row.
 */
#include "viewers/tests/picture_files.h"

#include <span>

namespace viewers::test {

namespace {

// Low byte first: 320 becomes 40h 01h. Bits above the sixteenth are dropped.
void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

// Red, green and blue of each colour, shifted left by `shift` (2 for a file's 8-bit values).
void PutColours(std::string& out, std::span<const Rgb> colours, int shift = 0) {
  for (const Rgb& c : colours) {
    out += static_cast<char>(c.red << shift);
    out += static_cast<char>(c.green << shift);
    out += static_cast<char>(c.blue << shift);
  }
}

// LSB-first bit packer for LZW codes.
struct BitPacker {
  std::string bytes;
  uint32_t bits = 0;
  int count = 0;
  // A code must fit in `size` bits. At most 7 bits stay behind between calls, so a 9-bit code fits
  // the 32-bit store. Code 256 emits 00h and leaves one set bit; code 5 then enters at bit 1 and
  // emits 0Bh.
  void Put(uint32_t code, int size) {
    bits |= code << count;
    count += size;
    while (count >= 8) {
      bytes += static_cast<char>(bits & 0xFF);
      bits >>= 8;
      count -= 8;
    }
  }
  // Pads the last partial byte with zero bits, and adds nothing if the codes ended on a byte
  // boundary.
  void Flush() {
    if (count > 0) bytes += static_cast<char>(bits & 0xFF);
    bits = 0;
    count = 0;
  }
};

}  // namespace

// Wraps at 256: (10, 20) gives 70 + 260 + 3 = 333, stored as 77. Without the product term, a move
// of 13 right and 7 up would land on an equal value.
uint8_t PatternPixel(uint32_t x, uint32_t y) {
  return static_cast<uint8_t>(x * 7 + y * 13 + ((x * y) >> 6));
}

std::vector<uint8_t> PatternPixels(uint32_t width, uint32_t height) {
  std::vector<uint8_t> pixels(size_t(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) pixels[size_t(y) * width + x] = PatternPixel(x, y);
  }
  return pixels;
}

// The remainder keeps components in the DAC's 6 bits for a seed of 0 or more: colour 20 with seed
// 5 is 25, 1, 28. Colours 64 apart are equal.
Rgb PalColour(int i, int seed) {
  return {static_cast<uint8_t>((i + seed) % 64), static_cast<uint8_t>((i * 3 + seed) % 64),
          static_cast<uint8_t>((i * 7 + 11 + seed) % 64)};
}

Palette PatternPalette(int seed) {
  Palette palette;
  for (int i = 0; i < 256; ++i) palette[i] = PalColour(i, seed);
  return palette;
}

std::string MakePic() {
  std::string out = "PIC";
  for (uint32_t p = 0; p < 4; ++p) {
    for (uint32_t y = 0; y < 200; ++y) {
      // Plane p takes every fourth column from p on, 80 bytes a row, so the file has 3 + 4 * 16000
      // = 64003 bytes.
      for (uint32_t x = p; x < 320; x += 4) out += static_cast<char>(PatternPixel(x, y));
    }
  }
  return out;
}

std::string MakePal(int count, int seed) {
  std::vector<Rgb> colours;
  for (int i = 0; i < count; ++i) colours.push_back(PalColour(i, seed));
  std::string out;
  PutColours(out, colours);
  return out;
}

std::string MakeGif(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels,
                    const Palette& palette) {
  std::string out = "GIF87a";
  Put16(out, width);
  Put16(out, height);
  out += '\xF7';  // global table of 256 entries
  out += '\0';
  out += '\0';
  PutColours(out, palette, 2);
  out += ',';
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, width);
  Put16(out, height);
  out += '\0';
  out += '\x08';  // minimum code size
  // After a clear code the decoder adds an entry for each code but the first. 250 codes fill
  // entries 258 to 506, short of 512, where codes would grow to 10 bits.
  constexpr uint32_t kClear = 256, kEnd = 257, kCodesPerClear = 250;
  BitPacker lzw;
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (i % kCodesPerClear == 0) lzw.Put(kClear, 9);
    lzw.Put(pixels[i], 9);
  }
  lzw.Put(kEnd, 9);
  lzw.Flush();
  // A block's length is a single byte, so the stream is cut at 255 bytes; the zero length after
  // the loop ends it.
  for (size_t at = 0; at < lzw.bytes.size(); at += 255) {
    std::string block = lzw.bytes.substr(at, 255);
    out += static_cast<char>(block.size());
    out += block;
  }
  out += '\0';
  out += ';';
  return out;
}

std::string MakePcx(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels,
                    const Palette& palette) {
  std::string out(128, '\0');
  out[0] = '\x0A';
  out[1] = 5;
  out[2] = 1;
  out[3] = 8;
  auto set16 = [&](size_t at, uint32_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>(v >> 8);
  };
  // The header holds the last column and row, not the size: a width of 100 is stored as 99.
  set16(8, width - 1);
  set16(10, height - 1);
  out[65] = 1;
  set16(66, width);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width;) {
      uint8_t v = pixels[size_t(y) * width + x];
      uint32_t run = 1;
      while (x + run < width && run < 63 && pixels[size_t(y) * width + x + run] == v) ++run;
      // A byte with both top bits set is read as a count, so a lone C5h must become C1h C5h. Four
      // pixels of 07h become C4h 07h, and the six count bits limit a run to 63.
      if (run > 1 || v >= 0xC0) out += static_cast<char>(0xC0 | run);
      out += static_cast<char>(v);
      x += run;
    }
  }
  out += '\x0C';
  PutColours(out, palette, 2);
  return out;
}

std::string MakeRix(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels,
                    const Palette& palette) {
  std::string out = "RIX3";
  Put16(out, width);
  Put16(out, height);
  out += "\xAF";
  out += '\0';
  PutColours(out, palette);
  out += "\xEE\xEE";  // the two bytes before the pixels, which are not pixels
  out.append(reinterpret_cast<const char*>(pixels.data()), pixels.size());
  return out;
}

std::string MakeScreenImage256(const std::vector<uint8_t>& pixels, const Palette& palette) {
  std::string out = "SCREEN01";
  out += '\x13';
  out.append(reinterpret_cast<const char*>(pixels.data()), pixels.size());
  PutColours(out, palette);
  return out;
}

std::string MakeScreenImage16(uint8_t mode, const std::vector<uint8_t> (&planes)[4],
                              const uint8_t (&registers)[16], const Rgb (&colours)[16]) {
  std::string out = "SCREEN01";
  out += static_cast<char>(mode);
  for (const auto& plane : planes)
    out.append(reinterpret_cast<const char*>(plane.data()), plane.size());
  out.append(reinterpret_cast<const char*>(registers), 16);
  PutColours(out, colours);
  return out;
}

// The row >> 3 term tells apart places 29 rows down and 3 bytes left, which the other two terms
// make equal (87 - 87).
uint8_t BitPageByte(uint32_t row, uint32_t byte) {
  return static_cast<uint8_t>(row * 3 + byte * 29 + (row >> 3));
}

std::string MakeBitPage(uint32_t rows) {
  std::string out;
  for (uint32_t r = 0; r < rows; ++r) {
    for (uint32_t i = 0; i < 105; ++i) out += static_cast<char>(BitPageByte(r, i));
  }
  return out;
}

}  // namespace viewers::test
