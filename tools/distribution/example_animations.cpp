#include "tools/distribution/example_animations.h"

#include <cmath>
#include <cstdint>

#include "tools/distribution/example_sounds.h"
#include "viewers/decode/testing/fli_writer.h"

namespace examples {

namespace {

using viewers::test::Bytes;
using viewers::test::ColourChunk;
using viewers::test::FliPixels;

constexpr int kWidth = 320, kHeight = 200;

// 256 colours on the 0..63 scale, a rainbow turned by `turn` places.
Bytes Rainbow(int turn) {
  Bytes rgb;
  for (int i = 0; i < 256; ++i) {
    const double a = (i + turn) / 256.0 * 2 * kPi;
    for (double shift : {0.0, 2 * kPi / 3, 4 * kPi / 3}) {
      rgb.push_back(static_cast<uint8_t>(std::lround(31.5 + 31.5 * std::sin(a + shift))));
    }
  }
  return rgb;
}

// The plasma is drawn once; every later frame only turns the palette, 4 places a frame,
// so the 64 frames come round to the first.
Bytes Plasma() {
  FliPixels picture(size_t{kWidth} * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double v = std::sin(x / 16.0) + std::sin(y / 11.0) + std::sin((x + y) / 23.0) +
                       std::sin(std::hypot(x - 160, y - 100) / 9.0);
      picture[size_t(y) * kWidth + x] = static_cast<uint8_t>(std::lround((v + 4) * 31.9));
    }
  }
  constexpr int kFrames = 64;
  std::vector<Bytes> frames;
  frames.push_back(
      viewers::test::Frame({ColourChunk({{0, Rainbow(0)}}), viewers::test::ByteRunChunk(picture)}));
  for (int f = 1; f <= kFrames; ++f) {
    frames.push_back(viewers::test::Frame({ColourChunk({{0, Rainbow(4 * (f % kFrames))}})}));
  }
  return viewers::test::FliFile(kFrames, 5, frames);
}

// A sky, a chequered floor and a ball with a shadow, at frame f of a bounce of `frames`.
FliPixels BallScene(int f, int frames) {
  FliPixels p(size_t{kWidth} * kHeight);
  constexpr int kFloor = 150;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint8_t c;
      if (y < kFloor) {
        c = static_cast<uint8_t>(16 + y * 47 / kFloor);  // sky, light to dark
      } else {
        const int depth = y - kFloor + 8;
        const int u = (x - 160) * 16 / depth, v = 400 / depth;
        c = static_cast<uint8_t>(((u + 1000) / 4 + v) % 2 ? 70 : 66);
      }
      p[size_t(y) * kWidth + x] = c;
    }
  }
  const double t = double(f) / frames;
  const int cx = 40 + static_cast<int>(240 * (t < 0.5 ? 2 * t : 2 - 2 * t));
  const int cy = kFloor - 24 - static_cast<int>(100 * std::fabs(std::sin(t * 4 * kPi)));
  for (int y = kFloor - 2; y < kFloor + 6; ++y) {  // the shadow
    for (int x = cx - 22; x <= cx + 22; ++x) {
      if (std::hypot((x - cx) / 22.0, (y - kFloor - 2) / 4.0) <= 1) p[size_t(y) * kWidth + x] = 64;
    }
  }
  for (int y = cy - 20; y <= cy + 20; ++y) {
    for (int x = cx - 20; x <= cx + 20; ++x) {
      const double d = std::hypot(x - cx, y - cy);
      if (d > 20) continue;
      const double light = std::hypot(x - cx + 7, y - cy + 7) / 34;  // lit from the upper left
      p[size_t(y) * kWidth + x] = static_cast<uint8_t>(80 + std::lround(std::min(1.0, light) * 47));
    }
  }
  return p;
}

Bytes BallColours() {
  Bytes rgb(256 * 3, 0);
  auto set = [&](int i, int r, int g, int b) {
    rgb[size_t(i) * 3] = uint8_t(r), rgb[size_t(i) * 3 + 1] = uint8_t(g),
                    rgb[size_t(i) * 3 + 2] = uint8_t(b);
  };
  for (int i = 0; i < 48; ++i) set(16 + i, 30 - i / 3, 44 - i / 3, 63 - i / 4);  // sky
  set(64, 10, 10, 12);                                                           // shadow
  set(66, 50, 50, 46);
  set(70, 20, 26, 34);  // the floor's squares
  for (int i = 0; i < 48; ++i) set(80 + i, 63 - i, 36 - i * 3 / 4, 8 - i / 6);  // the ball
  return rgb;
}

// Each frame is the line delta from the one before; the last turns back into the first.
Bytes Ball() {
  constexpr int kFrames = 48;
  std::vector<FliPixels> scenes;
  for (int f = 0; f < kFrames; ++f) scenes.push_back(BallScene(f, kFrames));
  std::vector<Bytes> frames;
  frames.push_back(viewers::test::Frame(
      {ColourChunk({{0, BallColours()}}), viewers::test::ByteRunChunk(scenes[0])}));
  for (int f = 1; f <= kFrames; ++f) {
    frames.push_back(viewers::test::Frame(
        {viewers::test::LineDeltaChunk(scenes[size_t(f - 1)], scenes[size_t(f % kFrames)])}));
  }
  return viewers::test::FliFile(kFrames, 3, frames);
}

}  // namespace

std::vector<ExampleFile> Animations() {
  return {{"plasma.fli", Plasma()}, {"ball.fli", Ball()}};
}

}  // namespace examples
