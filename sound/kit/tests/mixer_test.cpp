// The mixer as a card driver sees it: frames out of Mix in each output format, at the
// pitch and loudness the channels ask, clipped, looping and without clicks.
#include "sound/kit/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace kit {
namespace {

// A buffer of mixed frames read back as numbers: 8-bit output re-centred and scaled to 16
// bits, so every format compares on one scale.
struct Rendered {
  int channels = 2;
  std::vector<int32_t> values;

  size_t frames() const { return values.size() / channels; }
  int32_t at(size_t frame, int side = 0) const { return values[frame * channels + side]; }
};

Rendered Render(Mixer& mixer, size_t frames) {
  const MixFormat& f = mixer.format();
  std::vector<uint8_t> bytes(frames * f.FrameBytes());
  mixer.Mix(bytes.data(), frames);
  Rendered out;
  out.channels = f.channels;
  for (size_t i = 0; i < frames * f.channels; ++i) {
    if (f.bits == 16) {
      int16_t v;
      std::memcpy(&v, &bytes[2 * i], 2);
      out.values.push_back(v);
    } else {
      out.values.push_back((int32_t(bytes[i]) - 128) * 256);
    }
  }
  return out;
}

std::vector<int8_t> Square(int period, int amplitude, int periods) {
  std::vector<int8_t> data;
  for (int p = 0; p < periods; ++p)
    for (int i = 0; i < period; ++i)
      data.push_back(int8_t(i < period / 2 ? amplitude : -amplitude));
  return data;
}

KitSample Looping(const std::vector<int8_t>& data) {
  return KitSample{data.data(), uint32_t(data.size()), 0, uint32_t(data.size()), kSampleLoops};
}

// Upward zero crossings per second on one side, skipping the first ramp.
double Frequency(const Rendered& r, uint32_t rate, int side = 0) {
  int crossings = 0;
  size_t first = 0, last = 0;
  for (size_t i = 200; i + 1 < r.frames(); ++i) {
    if (r.at(i, side) < 0 && r.at(i + 1, side) >= 0) {
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return double(crossings - 1) * rate / double(last - first);
}

int32_t Peak(const Rendered& r, size_t from, size_t to, int side = 0) {
  int32_t peak = 0;
  for (size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(r.at(i, side)));
  return peak;
}

TEST(Mixer, OpenRefusesWhatItCannotMix) {
  struct Case {
    int channels;
    MixFormat format;
  };
  const Case bad[] = {{0, {22050, 16, 2}}, {33, {22050, 16, 2}}, {4, {22050, 12, 2}},
                      {4, {22050, 8, 3}},  {4, {999, 8, 1}},     {4, {48001, 16, 2}}};
  Mixer mixer;
  for (const Case& c : bad) EXPECT_FALSE(mixer.Open(c.channels, c.format)) << c.channels;
  EXPECT_FALSE(mixer.is_open());
  uint8_t buffer[16];
  std::memset(buffer, 0x55, sizeof buffer);
  mixer.Mix(buffer, 4);  // closed: silence in the format it was made with, 16-bit stereo
  for (uint8_t b : buffer) EXPECT_EQ(b, 0);
  EXPECT_TRUE(mixer.Open(32, {44100, 8, 1}));
  EXPECT_TRUE(mixer.Open(1, {8000, 16, 2}));
}

// One square wave through every output format: pitch from the channel's rate, loudness
// from the volume, 8-bit output unsigned around 80h.
TEST(Mixer, PitchAndLoudnessInEveryFormat) {
  const std::vector<int8_t> wave = Square(100, 100, 4);
  struct Case {
    MixFormat format;
    double sample_rate;
    int volume;
  };
  const Case cases[] = {
      {{44100, 16, 2}, 44100, 64}, {{44100, 16, 1}, 22050, 32}, {{22050, 8, 2}, 33000, 64},
      {{11025, 8, 1}, 8363, 48},   {{22000, 16, 2}, 16000, 16},
  };
  for (const Case& c : cases) {
    Mixer mixer;
    ASSERT_TRUE(mixer.Open(4, c.format));
    mixer.SetSample(2, Looping(wave));
    mixer.PlaySample(2, c.sample_rate, c.volume);
    Rendered r = Render(mixer, c.format.rate_hz);  // one second
    double expected = c.sample_rate / 100;
    EXPECT_NEAR(Frequency(r, c.format.rate_hz), expected, expected * 0.002)
        << c.format.rate_hz << " " << c.sample_rate;
    int32_t peak = Peak(r, 1000, r.frames());
    int32_t full = c.format.channels == 2 ? 50 * 256 : 100 * 256;  // centre: half a side
    EXPECT_NEAR(peak, full * c.volume / 64, 300) << c.format.rate_hz;
    EXPECT_EQ(mixer.ChannelStatus(2), 1);
    EXPECT_EQ(mixer.ChannelStatus(1), 0);
  }
}

TEST(Mixer, PanningAndVolumeTable) {
  const std::vector<int8_t> dc(64, 64);
  VolumeTable table{};
  table[40] = 512;  // half scale
  struct Case {
    int pan;
    int32_t left, right;
  };
  const Case cases[] = {{-64, 8192, 0}, {0, 4096, 4096}, {32, 2048, 6144}, {64, 0, 8192}};
  for (const Case& c : cases) {
    Mixer mixer;
    ASSERT_TRUE(mixer.Open(1, {22050, 16, 2}, &table));
    mixer.SetSample(0, Looping(dc));
    mixer.SetPanning(0, c.pan);
    mixer.PlaySample(0, 11025, 40);
    Rendered r = Render(mixer, 500);
    EXPECT_NEAR(r.at(499, 0), c.left, 16) << c.pan;
    EXPECT_NEAR(r.at(499, 1), c.right, 16) << c.pan;
  }
}

// Halfway between two samples the output is halfway between their values.
TEST(Mixer, InterpolatesLinearly) {
  const std::vector<int8_t> steps = {0, 100, 0, -100};
  Mixer mixer;
  ASSERT_TRUE(mixer.Open(1, {8000, 16, 1}));
  mixer.SetSample(0, Looping(steps));
  mixer.PlaySample(0, 4000, 64);
  Rendered r = Render(mixer, 400);
  // After the ramp: frames alternate sample values and midpoints 0, 50, 100, 50, 0, -50 ...
  const int32_t expected[] = {0, 50, 100, 50, 0, -50, -100, -50};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(r.at(320 + i), expected[i] * 256, 2) << i;
}

TEST(Mixer, ThirtyTwoLoudChannelsClipInsteadOfWrapping) {
  const std::vector<int8_t> high(32, 127), low(32, -128);
  Mixer mixer;
  ASSERT_TRUE(mixer.Open(32, {22050, 16, 2}));
  for (int c = 0; c < 32; ++c) {
    mixer.SetSample(c, Looping(high));
    mixer.PlaySample(c, 22050, 64);
  }
  Rendered r = Render(mixer, 300);
  for (size_t i = 1; i < r.frames(); ++i) ASSERT_GE(r.at(i), r.at(i - 1)) << i;
  EXPECT_EQ(r.at(299, 0), 32767);
  EXPECT_EQ(r.at(299, 1), 32767);
  for (int c = 0; c < 32; ++c) {
    mixer.SetSample(c, Looping(low));
    mixer.PlaySample(c, 22050, 64);
  }
  r = Render(mixer, 300);
  for (size_t i = 1; i < r.frames(); ++i) ASSERT_LE(r.at(i), r.at(i - 1)) << i;
  EXPECT_EQ(r.at(299, 0), -32768);

  // And in 8 bits: 00h and FFh at the ends, never wrapped round.
  Mixer narrow;
  ASSERT_TRUE(narrow.Open(32, {22050, 8, 1}));
  for (int c = 0; c < 32; ++c) {
    narrow.SetSample(c, Looping(high));
    narrow.PlaySample(c, 22050, 64);
  }
  std::vector<uint8_t> bytes(300);
  narrow.Mix(bytes.data(), 300);
  EXPECT_EQ(bytes[299], 0xFF);
}

// Starting, retriggering, changing volume and stopping move the output in small steps only:
// a full-scale jump is spread over the ramp.
TEST(Mixer, RampsKeepEveryChangeFromClicking) {
  const std::vector<int8_t> dc(256, 120), other(256, -120);
  Mixer mixer;
  ASSERT_TRUE(mixer.Open(2, {44100, 16, 1}));
  mixer.SetSample(0, Looping(dc));
  std::vector<int32_t> trace;
  auto run = [&](size_t frames) {
    Rendered r = Render(mixer, frames);
    trace.insert(trace.end(), r.values.begin(), r.values.end());
  };
  mixer.PlaySample(0, 44100, 64);
  run(200);
  EXPECT_GT(mixer.ramp_frames(), 40);
  EXPECT_LT(std::abs(trace[0]), 30720 / 40);
  mixer.SetVolume(0, 8);
  run(200);
  mixer.SetSample(0, Looping(other));
  mixer.PlaySample(0, 44100, 64);  // retrigger on a sounding channel
  run(200);
  mixer.StopChannel(0);
  EXPECT_EQ(mixer.ChannelStatus(0), 0);
  run(200);
  int32_t largest = 0;
  for (size_t i = 1; i < trace.size(); ++i)
    largest = std::max(largest, std::abs(trace[i] - trace[i - 1]));
  EXPECT_LT(largest, 2 * 30720 * 2 / mixer.ramp_frames());
  EXPECT_EQ(trace.back(), 0);
  EXPECT_NEAR(trace[399], 3840, 10);
  EXPECT_NEAR(trace[599], -30720, 10);
}

// A plain sample plays once and the channel goes quiet; a looping one repeats only its
// loop; an offset past the end plays nothing.
TEST(Mixer, PlainSamplesEndAndLoopsRepeatTheirPart) {
  std::vector<int8_t> data(100, 10);
  for (int i = 60; i < 80; ++i) data[i] = 90;
  Mixer mixer;
  ASSERT_TRUE(mixer.Open(3, {8000, 16, 1}));
  mixer.SetSample(0, KitSample{data.data(), 100, 0, 0, 0});
  mixer.SetSample(1, KitSample{data.data(), 100, 60, 80, kSampleLoops});
  mixer.SetSample(2, KitSample{data.data(), 100, 60, 80, kSampleLoops});
  mixer.PlaySample(0, 8000, 64);
  Rendered r = Render(mixer, 99);
  EXPECT_EQ(mixer.ChannelStatus(0), 1);
  r = Render(mixer, 50);
  EXPECT_EQ(mixer.ChannelStatus(0), 0);
  EXPECT_EQ(r.at(49), 0);

  mixer.PlaySample(1, 8000, 64);
  r = Render(mixer, 1000);
  for (size_t i = 100; i < 1000; ++i) ASSERT_NEAR(r.at(i), 90 * 256, 1) << i;
  EXPECT_EQ(mixer.ChannelStatus(1), 1);

  mixer.StopChannel(1);
  mixer.PlaySample(2, 8000, 64, 100);
  Render(mixer, 100);
  EXPECT_EQ(mixer.ChannelStatus(2), 0);
}

// Long random sessions (every operation, samples of one byte up to thousands, loops good
// and bad, rates from 0 far past the output rate, mixes of any length) in each format,
// pinned by a hash of every byte mixed: the mixing loops are tuned for speed, and their
// output must not move by a single bit, since renders are compared byte for byte.
TEST(Mixer, RandomSessionsMixTheSameBytes) {
  struct Case {
    MixFormat format;
    int channels;
    bool own_table;
    uint64_t hash;
  };
  const Case cases[] = {
      {{44100, 16, 2}, 8, false, 0x8a465b3a0222ff94},
      {{22050, 16, 2}, 32, false, 0xddeaa6fb80f6d524},
      {{11025, 16, 1}, 4, true, 0xc5b20f77bbf02784},
      {{22050, 8, 2}, 16, false, 0xc87d59334358b7ab},
      {{8000, 8, 1}, 32, true, 0xf46916da133e769d},
      {{48000, 16, 2}, 1, false, 0x773ca8c367d9e018},
  };
  std::mt19937 random(1234);
  auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
  std::vector<std::vector<int8_t>> pool;
  for (uint32_t length : {1u, 2u, 3u, 17u, 256u, 4000u}) {
    std::vector<int8_t> data(length);
    for (int8_t& b : data) b = int8_t(pick(256));
    pool.push_back(data);
  }
  VolumeTable table{};
  for (int v = 0; v <= 64; ++v) table[v] = uint16_t(v * v / 4 + v * 3);  // past 1024 at the top
  const double rates[] = {0, 1, 700, 8363, 22050, 44100, 48000, 1e6, 1e9};
  for (const Case& c : cases) {
    Mixer mixer;
    ASSERT_TRUE(mixer.Open(c.channels, c.format, c.own_table ? &table : nullptr));
    uint64_t hash = 14695981039346656037u;  // FNV-1a
    std::vector<uint8_t> bytes;
    for (int event = 0; event < 600; ++event) {
      int channel = int(pick(c.channels + 1));  // one past the end now and then
      double rate = pick(3) ? 2000 + pick(60000) : rates[pick(9)];
      switch (pick(9)) {
        case 0:
        case 1: {
          const std::vector<int8_t>& data = pool[pick(uint32_t(pool.size()))];
          uint32_t length = uint32_t(data.size());
          mixer.SetSample(
              channel, {data.data(), length, pick(length + 2), pick(length + 3), uint8_t(pick(2))});
          break;
        }
        case 2:
        case 3: {
          int volume = int(pick(70));  // each draw in its own statement: a fixed order
          uint32_t offset = pick(5) ? 0 : pick(300);
          mixer.PlaySample(channel, rate, volume, offset);
          break;
        }
        case 4:
          mixer.SetRate(channel, rate);
          break;
        case 5:
          mixer.SetVolume(channel, int(pick(70)));
          break;
        case 6:
          mixer.SetPanning(channel, int(pick(141)) - 70);
          break;
        case 7:
          pick(4) ? mixer.StopChannel(channel) : mixer.StopAll();
          break;
        case 8:
          mixer.SetMasterVolume(int(pick(300)));
          break;
      }
      size_t frames = pick(4) ? pick(1500) : pick(3);
      bytes.assign(frames * c.format.FrameBytes(), 0x55);
      mixer.Mix(bytes.data(), frames);
      for (uint8_t b : bytes) hash = (hash ^ b) * 1099511628211u;
    }
    EXPECT_EQ(hash, c.hash) << std::hex << "0x" << hash << " for " << std::dec << c.format.rate_hz
                            << " Hz " << int(c.format.bits) << "-bit " << int(c.format.channels)
                            << " ch";
  }
}

TEST(Mixer, ConvertSampleFlipsSignAlsoPast64K) {
  std::vector<uint8_t> data(70000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i);
  KitConvertSample(data.data(), data.size());
  EXPECT_EQ(data[0], 0x80);
  EXPECT_EQ(data[0x80], 0x00);
  EXPECT_EQ(data[69999], uint8_t(69999 - 128));
}

}  // namespace
}  // namespace kit
