// The FLI frame decoder: each chunk kind against the pictures it was written from, the
// colour packets' counting and wrapping, and the data that stop a frame early.
#include "viewers/decode/fli_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "viewers/decode/testing/fli_writer.h"

namespace viewers {
namespace {

using test::Bytes;
using test::FliPixels;

// The frame's chunks run into a picture that starts as `start`.
struct Decoded {
  bool complete = false;
  std::unique_ptr<FliPicture> picture = std::make_unique<FliPicture>();
};

Decoded Decode(const Bytes& frame, const FliPixels* start = nullptr) {
  Decoded d;
  if (start) std::memcpy(d.picture->pixels, start->data(), kFliPictureSize);
  std::span<const uint8_t> bytes(frame);
  FliFrameHeader header = ParseFliFrameHeader(bytes.first<kFliFrameHeaderSize>());
  EXPECT_EQ(header.DataSize(), frame.size() - 16);
  d.complete = DecodeFliFrame(bytes.subspan(16), header.chunks, *d.picture);
  return d;
}

FliPixels PixelsOf(const FliPicture& p) {
  return FliPixels(p.pixels, p.pixels + kFliPictureSize);
}

TEST(FliDecoder, PictureChunksRebuildTheirPictures) {
  const FliPixels a = test::PatternPicture(1);
  const FliPixels b = test::PatternPicture(2);
  FliPixels c = a;  // a few pixels changed, one long gap on a line, changes at both edges
  c[0] = 1;
  c[319] = 2;
  c[320 * 50 + 3] = 3;
  c[320 * 50 + 300] = 4;
  c[63999] = 5;
  struct Case {
    const char* what;
    Bytes chunk;
    const FliPixels* start;
    const FliPixels* want;
  };
  const FliPixels black(kFliPictureSize, 0);
  const Case cases[] = {
      {"byte run", test::ByteRunChunk(a), nullptr, &a},
      {"line delta a to b", test::LineDeltaChunk(a, b), &a, &b},
      {"line delta with long skips", test::LineDeltaChunk(a, c), &a, &c},
      {"line delta of no change", test::LineDeltaChunk(a, a), &a, &a},
      {"copy", test::CopyChunk(b), &a, &b},
      {"black", test::BlackChunk(), &a, &black},
  };
  for (const Case& k : cases) {
    Decoded d = Decode(test::Frame({k.chunk}), k.start);
    EXPECT_TRUE(d.complete) << k.what;
    EXPECT_TRUE(PixelsOf(*d.picture) == *k.want) << k.what;
  }
}

TEST(FliDecoder, ColourPacketsCountSkipAndWrapAt256) {
  Bytes all = test::PatternColours(3);
  Bytes ten(all.begin(), all.begin() + 30);
  struct Case {
    const char* what;
    std::vector<test::ColourPacket> packets;
    // Register r holds colour want(r) of `all`, or stays 0 (-1).
    int (*want)(int r);
  };
  const Case cases[] = {
      {"count 0 sets all 256", {{0, all}}, [](int r) { return r; }},
      {"skips add up",
       {{5, ten}, {2, ten}},
       [](int r) { return r >= 5 && r < 15    ? r - 5
                          : r >= 17 && r < 27 ? r - 17
                                              : -1; }},
      {"a packet past 255 goes on at 0",
       {{250, ten}},
       [](int r) { return r >= 250 ? r - 250
                          : r < 4  ? r + 6
                                   : -1; }},
      {"a skip past 255 counts on from 0",
       {{200, ten}, {100, ten}},
       [](int r) { return r >= 200 && r < 210 ? r - 200
                          : r >= 54 && r < 64 ? r - 54
                                              : -1; }},
  };
  for (const Case& k : cases) {
    Decoded d = Decode(test::Frame({test::ColourChunk(k.packets)}));
    EXPECT_TRUE(d.complete) << k.what;
    for (int r = 0; r < 256; ++r) {
      int from = k.want(r);
      for (int i = 0; i < 3; ++i) {
        uint8_t expected = from < 0 ? 0 : all[size_t(from * 3 + i)];
        ASSERT_EQ(d.picture->colours[r * 3 + i], expected) << k.what << " register " << r;
      }
    }
  }
}

TEST(FliDecoder, EmptyPacketsAndUnknownChunksMoveNothing) {
  // Line delta: 1 line from line 2; packets: skip 10 size 0, skip 5 size 2 (literal 7, 8).
  const Bytes delta = {2, 0, 1, 0, 2, 10, 0, 5, 2, 7, 8};
  // Byte run: line 0 a packet of size 0 (its byte is taken, nothing stored), then 3 x 9.
  Bytes run = {2, 0, 99, 3, 9};
  run.resize(run.size() + 199, 0);
  // An unknown type has no data: the next chunk's header follows its type word.
  Bytes unknown = test::RawChunk(7, {});
  Decoded d = Decode(test::Frame(
      {test::RawChunk(12, delta), test::RawChunk(15, run), unknown, test::RawChunk(12, delta)}));
  EXPECT_TRUE(d.complete);
  FliPixels want(kFliPictureSize, 0);
  want[2 * 320 + 15] = 7;
  want[2 * 320 + 16] = 8;
  want[0] = want[1] = want[2] = 9;
  EXPECT_TRUE(PixelsOf(*d.picture) == want);
}

// Each case draws two pixels (value 6 at 0 and 1) with a first chunk, then a chunk that
// fails; the frame stops there and the first chunk's pixels stay. A chunk whose data run
// out comes last in its frame (after it the decoder would read the next chunk's bytes); the
// others are followed by a black chunk that is never reached.
TEST(FliDecoder, DataThatStopAFrame) {
  const Bytes first = {0, 0, 1, 0, 1, 0, static_cast<uint8_t>(-2), 6};  // line delta
  auto line_delta = [](uint16_t skip_lines, uint16_t lines, Bytes packets) {
    Bytes d = {uint8_t(skip_lines), uint8_t(skip_lines >> 8), uint8_t(lines), uint8_t(lines >> 8)};
    d.insert(d.end(), packets.begin(), packets.end());
    return test::RawChunk(12, d);
  };
  auto with = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const uint8_t minus80 = static_cast<uint8_t>(-80);
  struct Case {
    const char* what;
    Bytes chunk;
    bool data_run_out;
  };
  const Case cases[] = {
      {"chunk header cut", Bytes{9, 0, 0}, true},
      {"colour count cut", Bytes{8, 0, 0, 0, 11, 0, 1}, true},
      {"colour triplets cut", Bytes{14, 0, 0, 0, 11, 0, 1, 0, 0, 2, 1, 2, 3, 4}, true},
      {"line delta header cut", Bytes{9, 0, 0, 0, 12, 0, 0, 0, 5}, true},
      {"line delta packets cut", line_delta(1, 2, {1, 0, 2, 1, 2}), true},
      {"line delta literal past the data", line_delta(0, 1, {1, 0, 5, 1, 2}), true},
      {"line delta literal past the picture",
       line_delta(199, 1, with({2, 255, 0, 10, 80}, Bytes(80, 1))), false},
      {"line delta run past the picture", line_delta(199, 1, {1, 250, minus80, 1}), false},
      {"line delta below the picture", line_delta(200, 1, {1, 0, 1, 5}), false},
      {"line delta lines past the picture", line_delta(100, 101, with(Bytes(100, 0), {1, 0, 1, 5})),
       false},
      {"byte run lines cut", test::RawChunk(15, Bytes(199, 0)), true},
      {"byte run literal cut", test::RawChunk(15, Bytes{1, static_cast<uint8_t>(-4), 1, 2}), true},
      {"byte run past the picture",
       test::RawChunk(15, with(Bytes(199, 0), {3, 127, 1, 127, 1, 127, 1})), false},
      {"copy cut", test::RawChunk(16, Bytes(63999, 4)), true},
  };
  for (const Case& k : cases) {
    FliPixels start(kFliPictureSize, 3);
    const Bytes frame = k.data_run_out
                            ? test::Frame({test::RawChunk(12, first), k.chunk}, 3)
                            : test::Frame({test::RawChunk(12, first), k.chunk, test::BlackChunk()});
    Decoded d = Decode(frame, &start);
    EXPECT_FALSE(d.complete) << k.what;
    EXPECT_EQ(d.picture->pixels[0], 6) << k.what;
    EXPECT_EQ(d.picture->pixels[1], 6) << k.what;
    EXPECT_EQ(d.picture->pixels[2], 3) << k.what;
    EXPECT_EQ(d.picture->pixels[63999], 3) << k.what;  // no run drawn in part
  }
}

TEST(FliDecoder, Headers) {
  Bytes file = test::FliFile(7, 5, {});
  std::optional<FliHeader> header = ParseFliHeader(file);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->frames, 7);
  EXPECT_EQ(header->DelayUnits(), 325);
  file[16] = 0x10;  // speed 1010h: the product keeps its low 16 bits
  file[17] = 0x10;
  EXPECT_EQ(ParseFliHeader(file)->DelayUnits(), uint16_t(0x1010 * 65));
  file[4] = 0x12;  // AF12h
  EXPECT_FALSE(ParseFliHeader(file));
  const Bytes short_header = test::FliFile(1, 1, {});
  EXPECT_FALSE(ParseFliHeader(std::span(short_header).first(127)));

  const uint8_t frame[16] = {0x20, 0x01, 0x01, 0x00, 0xFA, 0xF1, 3, 0};
  FliFrameHeader f = ParseFliFrameHeader(std::span<const uint8_t, 16>(frame));
  EXPECT_EQ(f.frame_size, 0x10120u);
  EXPECT_EQ(f.DataSize(), 0x10110u);
  EXPECT_EQ(f.chunks, 3);
  const uint8_t tiny[16] = {0x05};
  EXPECT_EQ(ParseFliFrameHeader(std::span<const uint8_t, 16>(tiny)).DataSize(), 0u);
}

}  // namespace
}  // namespace viewers
