// Makes the example files of the distribution: instrument and effect samples (WAVE and
// raw 8-bit), songs (AMF), animations (FLI) and pictures (GIF and PCX), each computed from
// a formula or written out note by note, so that the build needs no outside material.
//
//   make_examples OUT_DIR

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tools/distribution/example_animations.h"
#include "tools/distribution/example_songs.h"
#include "tools/distribution/example_sounds.h"

namespace fs = std::filesystem;

namespace {

using namespace examples;

// Replaces any existing file. A failed open leaves the stream in a failed state, so the write does
// nothing and the result is false.
bool Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// --- pictures ---------------------------------------------------------------------------

struct Picture {
  int width = 320, height = 200;
  // One palette index per pixel, row by row from the top, width * height in all.
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> palette;  // 256 x RGB, 8-bit
};

// Asks for the pixels in row order, once each, so a pixel function that draws on Noise gives a
// repeatable picture as long as the state before it is the same.
Picture Paint(int width, int height, const std::function<uint8_t(int, int)>& pixel,
              const std::function<void(int, uint8_t&, uint8_t&, uint8_t&)>& colour) {
  Picture p;
  p.width = width;
  p.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) p.pixels.push_back(pixel(x, y));
  }
  for (int i = 0; i < 256; ++i) {
    // Left unset here: colour must assign all three for every index from 0 to 255.
    uint8_t r, g, b;
    colour(i, r, g, b);
    p.palette.insert(p.palette.end(), {r, g, b});
  }
  return p;
}

// Three sines a third of a turn apart, each from 0 to 254. The palette is cyclic, so an index that
// wraps from 255 to 0 shows no seam.
auto Rainbow = [](int i, uint8_t& r, uint8_t& g, uint8_t& b) {
  const double a = i / 256.0 * 2 * kPi;
  r = static_cast<uint8_t>(127 + 127 * std::sin(a));
  g = static_cast<uint8_t>(127 + 127 * std::sin(a + 2.09));
  b = static_cast<uint8_t>(127 + 127 * std::sin(a + 4.19));
};
// Black to red by index 85, to yellow by 170 and to white by 255.
auto Fire = [](int i, uint8_t& r, uint8_t& g, uint8_t& b) {
  r = static_cast<uint8_t>(std::min(255, i * 3));
  g = static_cast<uint8_t>(std::clamp(i * 3 - 255, 0, 255));
  b = static_cast<uint8_t>(std::clamp(i * 3 - 510, 0, 255));
};
// Red and green stay at or below 63 and 167, and blue is full from index 195 on.
auto Sea = [](int i, uint8_t& r, uint8_t& g, uint8_t& b) {
  r = static_cast<uint8_t>(i / 4);
  g = static_cast<uint8_t>(i / 2 + 40);
  b = static_cast<uint8_t>(std::min(255, i + 60));
};

uint8_t Mandelbrot(int x, int y, int w, int h, double cx, double cy, double span) {
  const double re = cx + (x - w / 2.0) * span / w, im = cy + (y - h / 2.0) * span / w;
  double zr = 0, zi = 0;
  int n = 0;
  while (n < 255 && zr * zr + zi * zi < 4) {
    // Kept aside because the new zi still needs the old zr.
    const double t = zr * zr - zi * zi + re;
    zi = 2 * zr * zi + im;
    zr = t;
    ++n;
  }
  return static_cast<uint8_t>(n);
}

// Builds a 128-byte header, the run-length coded rows and the palette at the end. Sizes go in as
// the last column and row, low byte first: width 320 is stored as 319, bytes 0x3F and 0x01.
std::vector<uint8_t> Pcx(const Picture& p) {
  std::vector<uint8_t> b(128, 0);
  b[0] = 10;
  b[1] = 5;
  b[2] = 1;
  b[3] = 8;
  b[8] = static_cast<uint8_t>(p.width - 1);
  b[9] = static_cast<uint8_t>((p.width - 1) >> 8);
  b[10] = static_cast<uint8_t>(p.height - 1);
  b[11] = static_cast<uint8_t>((p.height - 1) >> 8);
  b[65] = 1;
  // Rows take an even number of bytes, so an odd width gets one zero byte of padding.
  const int line = p.width + (p.width & 1);
  b[66] = static_cast<uint8_t>(line);
  b[67] = static_cast<uint8_t>(line >> 8);
  b[68] = 1;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < line;) {
      const uint8_t v = x < p.width ? p.pixels[static_cast<size_t>(y * p.width + x)] : 0;
      int run = 1;
      // A run stops at 63, the most its six count bits hold, and at the end of the row, so each
      // row decodes on its own.
      while (x + run < line && run < 63 &&
             (x + run < p.width ? p.pixels[static_cast<size_t>(y * p.width + x + run)] : 0) == v) {
        ++run;
      }
      // A byte with its top two bits set reads as a count, so even a single such pixel needs a
      // prefix: a lone 0xC5 becomes C1 C5, a lone 0x20 stays 20, and five of them become C5 20.
      if (run > 1 || v >= 0xC0) b.push_back(static_cast<uint8_t>(0xC0 | run));
      b.push_back(v);
      x += run;
    }
  }
  // Readers find the palette by this marker, 769 bytes before the end of the file.
  b.push_back(0x0C);
  b.insert(b.end(), p.palette.begin(), p.palette.end());
  return b;
}

// GIF with 9-bit codes and a clear code before the table would grow to 10 bits: every
// pixel is one literal code.
std::vector<uint8_t> Gif(const Picture& p) {
  std::vector<uint8_t> b = {'G', 'I', 'F', '8', '7', 'a'};
  Put16(b, static_cast<uint32_t>(p.width));
  Put16(b, static_cast<uint32_t>(p.height));
  b.insert(b.end(), {0xF7, 0, 0});
  b.insert(b.end(), p.palette.begin(), p.palette.end());
  b.push_back(',');
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, static_cast<uint32_t>(p.width));
  Put16(b, static_cast<uint32_t>(p.height));
  b.push_back(0);
  // With 8-bit data, code 256 clears the table, 257 ends the picture and codes start at 9 bits.
  b.push_back(8);
  std::vector<uint8_t> data;
  uint32_t bits = 0;
  int count = 0;
  // Packs codes low bit first. At most 7 bits are left over between calls, so 32 bits suffice.
  // Code 256 then 5 gives byte 0x00 with one bit left, then 0x0B with two left.
  auto emit = [&](uint32_t code) {
    bits |= code << count;
    count += 9;
    while (count >= 8) {
      data.push_back(static_cast<uint8_t>(bits));
      bits >>= 8;
      count -= 8;
    }
  };
  for (size_t i = 0; i < p.pixels.size(); ++i) {
    // A decoder adds one entry per code after the first, starting at 258, so 250 pixels fill it
    // only to 506, short of the 512 that would widen the codes. The first pass also supplies the
    // opening clear code.
    if (i % 250 == 0) emit(256);
    emit(p.pixels[i]);
  }
  emit(257);
  // The last code seldom ends on a byte boundary, so the remaining bits go out padded with zeros.
  if (count > 0) data.push_back(static_cast<uint8_t>(bits));
  // The data travels in blocks of up to 255 bytes, each after its length; the zero byte below ends
  // them.
  for (size_t at = 0; at < data.size(); at += 255) {
    const size_t n = std::min<size_t>(255, data.size() - at);
    b.push_back(static_cast<uint8_t>(n));
    b.insert(b.end(), data.begin() + static_cast<long>(at),
             data.begin() + static_cast<long>(at + n));
  }
  b.push_back(0);
  b.push_back(';');
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_examples OUT_DIR\n");
    return 1;
  }
  const fs::path out = argv[1];
  std::error_code ec;
  // The error is not examined here: without the directory the writes fail and clear ok.
  fs::create_directories(out, ec);
  bool ok = true;
  // Write stands before && so that one failure does not skip the later files. The makers run in
  // list order, which fixes the noise each one gets.
  for (const Sample& s : Samples()) ok = Write(out / s.name, s.make()) && ok;
  for (const ExampleFile& f : Songs()) ok = Write(out / f.name, f.bytes) && ok;
  for (const ExampleFile& f : Animations()) ok = Write(out / f.name, f.bytes) && ok;

  const auto mandel = Paint(
      320, 200, [](int x, int y) { return Mandelbrot(x, y, 320, 200, -0.6, 0, 3.2); }, Rainbow);
  // The view is only 0.02 wide, so a pixel is about 0.00004.
  const auto seahorse = Paint(
      480, 360, [](int x, int y) { return Mandelbrot(x, y, 480, 360, -0.745, 0.11, 0.02); }, Sea);
  const auto plasma = Paint(
      320, 200,
      [](int x, int y) {
        // Four sines add up to between -4 and 4; the shift and scale below bring that to 0 to 255.
        const double v = std::sin(x / 16.0) + std::sin(y / 11.0) + std::sin((x + y) / 23.0) +
                         std::sin(std::hypot(x - 160, y - 100) / 9.0);
        return static_cast<uint8_t>(std::lround((v + 4) * 31.9));
      },
      Rainbow);
  const auto rings = Paint(
      320, 200,
      [](int x, int y) {
        // The mask wraps the index about every 85 pixels of distance, and the factor 1.2 flattens
        // the circles into ellipses.
        return static_cast<uint8_t>(static_cast<int>(std::hypot(x - 160, (y - 100) * 1.2) * 3) &
                                    0xFF);
      },
      Fire);
  const auto tunnel = Paint(
      320, 200,
      [](int x, int y) {
        // Adding 1 avoids dividing by zero at the centre. The factor 40.7 below spreads a full
        // turn over about 256 indices, so the pattern nearly closes where the angle jumps from pi
        // to -pi.
        const double a = std::atan2(y - 100, x - 160),
                     d = 4000 / (std::hypot(x - 160, y - 100) + 1);
        return static_cast<uint8_t>((static_cast<int>(a * 40.7) ^ static_cast<int>(d)) & 0xFF);
      },
      Sea);
  const auto sunset = Paint(
      640, 400,
      [](int x, int y) {
        const double sun = std::hypot(x - 320, y - 250);
        // Water comes first, so it hides the lower part of the sun. Its indices lie between 40 and
        // 80.
        if (y > 280) return static_cast<uint8_t>(40 + (std::sin(x / 7.0 + y * y / 900.0) + 1) * 20);
        // The sky runs from 250 at the top to 60 at the horizon, staying below the 255 kept for
        // the sun.
        return static_cast<uint8_t>(sun < 90 ? 255 : std::clamp(255 - y * 255 / 280 + 60, 0, 250));
      },
      Fire);
  const auto checker = Paint(
      320, 200,
      [](int x, int y) {
        // The shaded squares reach at most 40 + 518 / 4 = 169, so they stay below the flat 200.
        return static_cast<uint8_t>(((x / 20 + y / 20) & 1) ? 200 : 40 + (x + y) / 4);
      },
      Rainbow);
  ok = Write(out / "mandel.gif", Gif(mandel)) && ok;
  ok = Write(out / "seahorse.gif", Gif(seahorse)) && ok;
  ok = Write(out / "plasma.pcx", Pcx(plasma)) && ok;
  ok = Write(out / "rings.pcx", Pcx(rings)) && ok;
  ok = Write(out / "tunnel.gif", Gif(tunnel)) && ok;
  ok = Write(out / "sunset.pcx", Pcx(sunset)) && ok;
  ok = Write(out / "checker.gif", Gif(checker)) && ok;
  ok = Write(out / "mandel.pcx", Pcx(mandel)) && ok;
  // Further pictures for the additional examples.
  auto julia = [](int x, int y, int w, int h) {
    // The Mandelbrot iteration with a fixed constant, -0.8 + 0.156i, where the pixel gives the
    // starting point instead.
    double zr = (x - w / 2.0) * 3.0 / w, zi = (y - h / 2.0) * 3.0 / w;
    int n = 0;
    while (n < 255 && zr * zr + zi * zi < 4) {
      const double t = zr * zr - zi * zi - 0.8;
      zi = 2 * zr * zi + 0.156;
      zr = t;
      ++n;
    }
    // The multiplication comes before the mask, so the colours repeat every 64 steps; points that
    // never escape get 1020 & 0xFF = 252.
    return static_cast<uint8_t>(n * 4 & 0xFF);
  };
  ok = Write(out / "julia.gif",
             Gif(Paint(
                 320, 200, [&](int x, int y) { return julia(x, y, 320, 200); }, Fire))) &&
       ok;
  ok = Write(out / "julia.pcx",
             Pcx(Paint(
                 480, 360, [&](int x, int y) { return julia(x, y, 480, 360); }, Sea))) &&
       ok;
  ok = Write(out / "spiral.pcx",
             Pcx(Paint(
                 320, 200,
                 [](int x, int y) {
                   const double a = std::atan2(y - 100, x - 160), r = std::hypot(x - 160, y - 100);
                   // 81.5 times a full turn is about 512, two trips through the palette, which
                   // gives two arms that meet at the angle's jump.
                   return static_cast<uint8_t>(static_cast<int>(a * 81.5 + r * 2) & 0xFF);
                 },
                 Rainbow))) &&
       ok;
  // About 0.75% of the pixels pass the threshold, some 480 stars. Noise has already been advanced
  // by the sounds above, so changing those moves the stars.
  ok = Write(out / "stars.gif",
             Gif(Paint(
                 320, 200, [](int, int) { return static_cast<uint8_t>(Noise() > 0.985 ? 255 : 0); },
                 [](int i, uint8_t& r, uint8_t& g, uint8_t& b) {
                   r = g = b = static_cast<uint8_t>(i);
                 }))) &&
       ok;
  ok = Write(out / "waves.pcx", Pcx(Paint(
                                    320, 200,
                                    [](int x, int y) {
                                      return static_cast<uint8_t>(std::lround(
                                          127 + 127 * std::sin(x / 12.0 + 3 * std::sin(y / 20.0))));
                                    },
                                    Sea))) &&
       ok;
  ok = Write(out / "grid.gif",
             Gif(Paint(
                 320, 200,
                 [](int x, int y) {
                   // Lines every 32 pixels take 255, while the mask keeps the pattern between them
                   // at 127 or less.
                   return static_cast<uint8_t>((x % 32 == 0 || y % 32 == 0) ? 255 : (x ^ y) & 0x7F);
                 },
                 Rainbow))) &&
       ok;
  ok = Write(out / "moire.pcx",
             Pcx(Paint(
                 320, 200,
                 [](int x, int y) {
                   // The sum of the distances to two points is constant along an ellipse, so the
                   // wrapped bands are ellipses around both.
                   return static_cast<uint8_t>(
                       static_cast<int>(
                           (std::hypot(x - 100, y - 80) + std::hypot(x - 220, y - 120)) * 4) &
                       0xFF);
                 },
                 Fire))) &&
       ok;
  ok = Write(out / "blocks.gif",
             Gif(Paint(
                 320, 200,
                 [](int x, int y) {
                   // Tiles of 40 by 25 pixels make an 8 by 8 board; the last one has 7 * 37 + 7 *
                   // 61 = 686, which wraps to 174.
                   return static_cast<uint8_t>(((x / 40) * 37 + (y / 25) * 61) & 0xFF);
                 },
                 Rainbow))) &&
       ok;
  // One message covers all failures, since ok does not record which file it was.
  if (!ok) std::fprintf(stderr, "make_examples: cannot write into %s\n", out.c_str());
  return ok ? 0 : 1;
}
