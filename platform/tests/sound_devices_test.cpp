// The FM chip, the printer-port DACs and the pulse-width speaker as a program drives them,
// the quality of what they sound, and the silence that costs nothing once they stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/sbdsp_device.h"
#include "platform/machine/machine.h"
#include "platform/sound/audio_mixer.h"
#include "platform/sound/fm_chip.h"
#include "platform/sound/held_signal.h"
#include "platform/sound/parallel_dac.h"
#include "platform/sound/sb_dsp.h"
#include "platform/sound/speaker.h"
#include "platform/testing/audio_capture.h"
#include "platform/testing/temp_dir.h"

namespace platform {
namespace {

using testing::CaptureAudioSink;
using testing::FindTones;

std::unique_ptr<Machine> MakeMachine(const std::string& settings = "") {
  MachineProfile p;
  std::string error;
  EXPECT_TRUE(ParseMachineProfile(settings, p, error)) << error;
  return std::make_unique<Machine>(p, ClockMode::kVirtual);
}

// Runs `on_sample` from IRQ0 at divisor `divisor` for `seconds`, then restores the tick.
void RunTimer(Machine& m, uint16_t divisor, double seconds,
              const std::function<void()>& on_sample) {
  m.SetVector(0x08, m.InstallHandler([&](Regs&) {
    on_sample();
    m.Out8(0x20, 0x20);
  }));
  m.Out8(0x43, 0x34);
  m.Out8(0x40, static_cast<uint8_t>(divisor));
  m.Out8(0x40, static_cast<uint8_t>(divisor >> 8));
  m.Wait(static_cast<int64_t>(seconds * kNsPerSecond));
  m.Out8(0x43, 0x36);
  m.Out8(0x40, 0);
  m.Out8(0x40, 0);
  m.SetVector(0x08, kIretStub);
}

// The audible band of a capture: both channels through a fourth-order low-pass at `hz`
// (two second-order Butterworth sections), as an ear or a small speaker takes them.
std::vector<int16_t> LowPassed(const std::vector<int16_t>& stereo, double hz) {
  const double w = 2 * std::numbers::pi * hz / kAudioRateHz;
  const double alpha = std::sin(w) / std::numbers::sqrt2, c = std::cos(w), a0 = 1 + alpha;
  const double b0 = (1 - c) / 2 / a0, b1 = (1 - c) / a0, a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
  std::vector<int16_t> out(stereo.size());
  for (int side = 0; side < 2; ++side) {
    double x1[2] = {}, x2[2] = {}, y1[2] = {}, y2[2] = {};
    for (size_t i = static_cast<size_t>(side); i < stereo.size(); i += 2) {
      double x = stereo[i];
      for (int s = 0; s < 2; ++s) {
        const double y = b0 * x + b1 * x1[s] + b0 * x2[s] - a1 * y1[s] - a2 * y2[s];
        x2[s] = x1[s];
        x1[s] = x;
        y2[s] = y1[s];
        y1[s] = y;
        x = y;
      }
      out[i] = static_cast<int16_t>(std::clamp(std::lround(x), -32768L, 32767L));
    }
  }
  return out;
}

// The share of the left channel's power in [from_s, to_s) that is not a sine of `hz`:
// a least-squares fit of the tone (with DC) leaves the harmonics and the noise.
double ToneToRestDb(const std::vector<int16_t>& stereo, double hz, double from_s, double to_s) {
  const auto first = static_cast<size_t>(from_s * kAudioRateHz);
  const auto last = static_cast<size_t>(to_s * kAudioRateHz);
  double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0, mean = 0;
  for (size_t i = first; i < last; ++i) mean += stereo[2 * i];
  mean /= static_cast<double>(last - first);
  for (size_t i = first; i < last; ++i) {
    const double w = 2 * std::numbers::pi * hz * static_cast<double>(i) / kAudioRateHz;
    const double s = std::sin(w), c = std::cos(w), x = stereo[2 * i] - mean;
    ss += s * s;
    sc += s * c;
    cc += c * c;
    xs += x * s;
    xc += x * c;
  }
  const double det = ss * cc - sc * sc;
  const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
  double tone = 0, rest = 0;
  for (size_t i = first; i < last; ++i) {
    const double w = 2 * std::numbers::pi * hz * static_cast<double>(i) / kAudioRateHz;
    const double fit = a * std::sin(w) + b * std::cos(w);
    const double x = stereo[2 * i] - mean;
    tone += fit * fit;
    rest += (x - fit) * (x - fit);
  }
  return 10 * std::log10(tone / rest);
}

// --- the pulse-width speaker -------------------------------------------------------------

TEST(Speaker, PulseWidthSineAt22kHzIsCleanSound) {
  auto m = MakeMachine();
  CaptureAudioSink sink;
  m->SetAudio(&sink);
  m->Out8(0x61, m->In8(0x61) | 0x03);
  m->Out8(0x43, 0x90);    // counter 2, low byte, one-shot
  constexpr int kT = 54;  // 22 095 Hz
  const double rate = 1193182.0 / kT;
  int64_t n = 0;
  int next = 1;
  RunTimer(*m, kT, 1.0, [&] {
    // The pulse starts at the interrupt; the next width is worked out for the next one.
    m->Out8(0x42, static_cast<uint8_t>(next));
    const double v = std::sin(2 * std::numbers::pi * 440 * static_cast<double>(n++) / rate);
    const double high = 0.6 + 0.35 * v;  // h = 1 - (c + 1) / T
    next = static_cast<int>(std::lround((1 - high) * kT - 1));
  });
  m->Out8(0x61, m->In8(0x61) & ~0x03);
  m->Get<AudioMixer>().Flush();
  auto tones = FindTones(sink.samples(), 1000);
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(tones[0].hz, 440, 440 * 0.005);
  // Harmonics and noise in the audible band (the carrier and the images of 22 kHz samples
  // lie above it) at least 30 dB down.
  EXPECT_GE(ToneToRestDb(LowPassed(sink.samples(), 8000), 440, 0.2, 0.9), 30);
}

// --- the FM chip ---------------------------------------------------------------------------

int PeakOf(const std::vector<int16_t>& stereo, int side) {
  int peak = 0;
  for (size_t i = static_cast<size_t>(side); i < stereo.size(); i += 2) {
    peak = std::max(peak, std::abs(static_cast<int>(stereo[i])));
  }
  return peak;
}

void WriteFm(Machine& m, uint8_t reg, uint8_t value) {
  m.Out8(0x388, reg);
  for (int i = 0; i < 6; ++i) m.In8(0x388);
  m.Out8(0x389, value);
  for (int i = 0; i < 35; ++i) m.In8(0x388);
}

TEST(FmChip, ANoteSoundsAtItsFrequencyOnBothSides) {
  auto m = MakeMachine("sound=sbpro:220:5:1");
  CaptureAudioSink sink;
  m->SetAudio(&sink);
  // Channel 0: a plain sine carrier (modulator silent), F-number for 440 Hz in block 4:
  // f = F × 49716 / 2^(20 − block).
  const int fnum = static_cast<int>(std::lround(440.0 * (1 << 16) / 49716));
  for (auto [reg, value] : std::initializer_list<std::pair<uint8_t, uint8_t>>{
           {0x20, 0x01},
           {0x40, 0x3F},
           {0x60, 0xF0},
           {0x80, 0x00},
           {0x23, 0x01},
           {0x43, 0x00},
           {0x63, 0xF0},
           {0x83, 0x00},
           {0xC0, 0x01},
           {0xA0, static_cast<uint8_t>(fnum)},
           {0xB0, static_cast<uint8_t>(0x20 | 4 << 2 | fnum >> 8)}}) {
    WriteFm(*m, reg, value);
  }
  m->Wait(500 * kNsPerMs);
  WriteFm(*m, 0xB0, 0);
  m->Wait(100 * kNsPerMs);
  m->Get<AudioMixer>().Flush();
  auto tones = FindTones(sink.samples(), 300);
  ASSERT_GE(tones.size(), 1u);
  EXPECT_NEAR(tones[0].hz, 49716.0 * fnum / (1 << 16), 1);
  EXPECT_GT(tones[0].end_s - tones[0].start_s, 0.45);
  const int left = PeakOf(sink.samples(), 0), right = PeakOf(sink.samples(), 1);
  EXPECT_GT(left, 1000);
  EXPECT_NEAR(right, left, left / 10) << "an OPL2-mode channel sounds on both sides";
}

TEST(FmChip, TheCoreLibraryOpensAndAMissingOneIsNamed) {
  EXPECT_EQ(FmLibraryError(kFmLibraryName), "");
  EXPECT_NE(FmLibraryError("libsnx-no-such-opl.so.0").find("libsnx-no-such-opl.so.0"),
            std::string::npos);
}

TEST(FmChip, TimersSetTheStatusAsTheDetectionExpects) {
  auto m = MakeMachine();
  WriteFm(*m, 0x04, 0x60);  // mask both
  WriteFm(*m, 0x04, 0x80);  // reset the flags
  EXPECT_EQ(m->In8(0x388) & 0xE0, 0x00);
  WriteFm(*m, 0x02, 0xFF);  // timer 1: one step of 80 us
  WriteFm(*m, 0x04, 0x21);  // start timer 1, timer 2 masked
  m->Wait(100'000);
  EXPECT_EQ(m->In8(0x388) & 0xE0, 0xC0);
  WriteFm(*m, 0x04, 0x60);
  WriteFm(*m, 0x04, 0x80);
  EXPECT_EQ(m->In8(0x388) & 0xE0, 0x00);
  EXPECT_EQ(m->In8(0x389), 0xFF);
}

TEST(FmChip, TheLevelTrickGivesAnInvertedLogLevel) {
  // The sample trick: a rectified sine far above hearing whose total level is the sample.
  auto m = MakeMachine();
  CaptureAudioSink sink;
  m->SetAudio(&sink);
  for (int r = 1; r <= 0xF5; ++r) WriteFm(*m, static_cast<uint8_t>(r), 0);
  for (auto [reg, value] : std::initializer_list<std::pair<uint8_t, uint8_t>>{{0x01, 0x20},
                                                                              {0xC0, 0x01},
                                                                              {0x23, 0x27},
                                                                              {0x43, 0x00},
                                                                              {0x63, 0xFF},
                                                                              {0x83, 0x0F},
                                                                              {0xE3, 0x02},
                                                                              {0xA0, 0x0C},
                                                                              {0xB0, 0x3F}}) {
    WriteFm(*m, reg, value);
  }
  // A 100 Hz square wave between total levels 0 and 16 (0 dB and -12 dB).
  for (int i = 0; i < 50; ++i) {
    m->Out8(0x388, 0x43);
    m->Out8(0x389, i % 2 ? 16 : 0);
    m->Wait(5 * kNsPerMs);
  }
  m->Get<AudioMixer>().Flush();
  // The carrier and its aliases lie far above the square wave the levels make.
  auto tones = FindTones(LowPassed(sink.samples(), 2000), 300);
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(tones[0].hz, 100, 1);
}

// --- printer-port DACs ---------------------------------------------------------------------

TEST(ParallelDac, BytesBecomeLevelsOnTheSidesOfTheirPorts) {
  struct Case {
    const char* lpt;
    uint16_t port;
    bool left, right;
  } cases[] = {
      {"lpt=378", 0x378, true, true},
      {"lpt=378,278", 0x378, true, false},
      {"lpt=378,278", 0x278, false, true},
  };
  for (const Case& c : cases) {
    auto m = MakeMachine(c.lpt);
    CaptureAudioSink sink;
    m->SetAudio(&sink);
    const double rate = 1193182.0 / 75;
    int64_t n = 0;
    RunTimer(*m, 75, 0.5, [&] {
      const double v = std::sin(2 * std::numbers::pi * 440 * static_cast<double>(n++) / rate);
      m->Out8(c.port, static_cast<uint8_t>(std::lround(128 + 100 * v)));
    });
    EXPECT_EQ(
        m->In8(c.port),
        static_cast<uint8_t>(std::lround(
            128 + 100 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(n - 1) / rate))));
    m->Get<AudioMixer>().Flush();
    std::vector<int16_t> right(sink.samples().size());
    for (size_t i = 0; i + 1 < right.size(); i += 2) right[i] = sink.samples()[i + 1];
    for (int side = 0; side < 2; ++side) {
      auto tones = FindTones(side == 0 ? sink.samples() : right, 1000);
      const bool heard = side == 0 ? c.left : c.right;
      ASSERT_EQ(tones.size(), heard ? 1u : 0u) << c.lpt << " port " << c.port << " side " << side;
      if (heard) {
        EXPECT_NEAR(tones[0].hz, 440, 440 * 0.005);
        EXPECT_GE(ToneToRestDb(LowPassed(side == 0 ? sink.samples() : right, 7000), 440, 0.1, 0.45),
                  30);
      }
    }
  }
}

// --- the "SBDSP$" device ----------------------------------------------------------------------

TEST(SbdspDevice, ControlRequestsSetTheRateAndBytesPlayAtIt) {
  auto m = MakeMachine("sound=sb16:220:5:1:5");
  CaptureAudioSink sink;
  m->SetAudio(&sink);
  Dos& dos = m->Get<Dos>();
  testing::TempDir dir;
  dos.MapDrive('C', dir.path());
  uint16_t handle = 0;
  ASSERT_EQ(dos.Open("SBDSP$", AccessMode::kWrite, handle), DosError::kNone);
  const auto request = [&](uint8_t category, uint8_t function, uint16_t word) {
    constexpr FarPtr kBlock{0x2000, 0};
    m->memory().Write16(kBlock.Linear(), word);
    Regs r;
    r.ax = 0x440C;
    r.bx = handle;
    r.cx = static_cast<uint16_t>(category << 8 | function);
    r.ds = kBlock.segment;
    r.dx = kBlock.offset;
    m->Int(0x21, r);
    return r.carry ? -static_cast<int>(r.ax) : 0;
  };
  struct Case {
    uint8_t category, function;
    uint16_t word;
    int result;
    uint32_t rate;
  } cases[] = {
      {0x80, 1, 8000, 0, 8000},   {0x80, 0, 0, 0, SbdspDevice::kDefaultRateHz},
      {0x80, 1, 22050, 0, 22050}, {0x80, 1, 100, -1, 22050},   // no such rate: refused
      {0x80, 5, 0, 0, 22050},     {0x80, 5, 1, -1, 22050},     // only 8-bit mono
      {0x80, 7, 0, -1, 22050},    {0x03, 1, 8000, -1, 22050},  // not its function, category
  };
  for (const Case& c : cases) {
    EXPECT_EQ(request(c.category, c.function, c.word), c.result)
        << static_cast<int>(c.category) << "/" << static_cast<int>(c.function);
    EXPECT_EQ(m->Get<SbdspDevice>().rate_hz(), c.rate);
  }
  // Half a second of 440 Hz, written in pieces as a player's poll does, ahead of time.
  std::vector<uint8_t> bytes;
  for (int n = 0; n < 11025; ++n) {
    bytes.push_back(static_cast<uint8_t>(
        std::lround(128 + 100 * std::sin(2 * std::numbers::pi * 440 * n / 22050.0))));
  }
  for (size_t at = 0; at < bytes.size(); at += 1600) {
    uint32_t count = 0;
    const size_t n = std::min<size_t>(1600, bytes.size() - at);
    ASSERT_EQ(dos.Write(handle, std::span(bytes).subspan(at, n), count), DosError::kNone);
    EXPECT_EQ(count, n);
    m->Wait(20 * kNsPerMs);
  }
  m->Wait(kNsPerSecond);
  m->Get<AudioMixer>().Flush();
  auto tones = FindTones(sink.samples(), 1000);
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(tones[0].hz, 440, 440 * 0.005);
  EXPECT_NEAR(tones[0].end_s - tones[0].start_s, 0.5, 0.01) << "one sample after the other";
  EXPECT_TRUE(m->Get<SbdspDevice>().Silent());
  EXPECT_EQ(dos.Close(handle), DosError::kNone);
  // Without a card there is no driver: the name is a plain file.
  auto bare = MakeMachine("sound=none");
  EXPECT_EQ(bare->Find<SbdspDevice>(), nullptr);
}

// --- silence -------------------------------------------------------------------------------

// Held levels rendered into frames: each frame gets its interval's mean level times the
// gain (within a rounding step of the means worked out on their own), a frame without a
// change exactly the level times the gain, and a render split in two the same samples.
TEST(HeldSignal, FramesGetTheirMeansTimesTheGains) {
  struct Change {
    int64_t t_ns;
    int32_t left, right;
  };
  const auto at = [](int64_t frame, int64_t offset) { return AudioFrameNs(frame) + offset; };
  std::vector<Change> rising;  // one change a frame at uneven places, as a 22 kHz DAC gives
  for (int64_t k = 2; k < 60; ++k) {
    rising.push_back({at(k, k * 7919 % 22675), int32_t(k * 523 % 60000) - 30000, int32_t(-k * 97)});
  }
  const struct Case {
    const char* name;
    std::vector<Change> changes;
  } cases[] = {
      {"one a frame", rising},
      {"on frame starts", {{at(3, 0), 1000, -1000}, {at(4, 0), 32767, 5}, {at(9, 0), -32768, 0}}},
      {"several in one frame",
       {{at(5, 100), 30000, 1}, {at(5, 9000), -30000, 2}, {at(5, 20000), 7, 3}, {at(6, 1), 9, 4}}},
      {"before the block", {{at(0, 5), 20000, -20000}, {at(1, 11), 0, 0}, {at(1, 12), 3, 3}}},
  };
  constexpr int64_t kFirst = 1, kFrames = 64;
  for (const Case& c : cases) {
    HeldSignal whole, halves, means_of;
    for (HeldSignal* s : {&whole, &halves, &means_of}) {
      s->Set(0, 12345, -321);
      for (const Change& ch : c.changes) s->Set(ch.t_ns, ch.left, ch.right);
    }
    std::vector<int32_t> one(kFrames * 2, 0), two(kFrames * 2, 0);
    whole.Render({kFirst, one}, 0.75, 1.0);
    halves.Render({kFirst, std::span(two).first(26)}, 0.75, 1.0);
    halves.Render({kFirst + 13, std::span(two).subspan(26)}, 0.75, 1.0);
    EXPECT_EQ(one, two) << c.name;
    std::vector<double> means;
    means_of.RenderMeans({kFirst, one}, means);
    for (size_t i = 0; i < means.size(); ++i) {
      const double want = means[i] * (i % 2 ? 1.0 : 0.75);
      EXPECT_NEAR(one[i], want, 1.0) << c.name << " value " << i;
    }
    EXPECT_EQ(one[2 * kFrames - 2], std::lround(whole.left() * 0.75)) << c.name;
    EXPECT_EQ(one[2 * kFrames - 1], whole.right()) << c.name;
  }
}

TEST(HeldSignal, HeldLevelsRoundHalfAwayFromZeroOnEachSide) {
  // Each gain puts the levels on ties: -1.5 goes to -2, 7.5 to 8, and after the change
  // 3.5 to 4 and -13.5 to -14.
  HeldSignal s;
  s.Set(0, -3, 5);
  s.Set(AudioFrameNs(4), 7, -9);
  std::vector<int32_t> out(16, 0);
  s.Render({2, out}, 0.5, 1.5);  // frames 2 to 9
  for (size_t i : {0, 1}) {
    EXPECT_EQ(out[2 * i], -2) << "frame " << i + 2;
    EXPECT_EQ(out[2 * i + 1], 8) << "frame " << i + 2;
  }
  for (size_t i = 3; i < 8; ++i) {
    EXPECT_EQ(out[2 * i], 4) << "frame " << i + 2;
    EXPECT_EQ(out[2 * i + 1], -14) << "frame " << i + 2;
  }
}

TEST(HeldSignal, ChangesOnFrameStartsFillTheirFramesAcrossTenMilliseconds) {
  // The frames' start times repeat every 441 frames (10 ms): a block that crosses that
  // point still begins each frame where a change on AudioFrameNs lands. The levels swing
  // far from frame to frame, so a frame one nanosecond off shows.
  constexpr int64_t kFirst = 430, kFrames = 24;
  const auto level = [](int64_t k) { return int32_t(k % 2 ? 30000 - k : k - 30000); };
  HeldSignal s;
  for (int64_t k = kFirst - 1; k < kFirst + kFrames; ++k) {
    s.Set(AudioFrameNs(k), level(k), -level(k));
  }
  std::vector<int32_t> out(2 * kFrames, 0);
  s.Render({kFirst, out}, 1.0, 1.0);
  for (int64_t i = 0; i < kFrames; ++i) {
    EXPECT_EQ(out[2 * i], level(kFirst + i)) << "frame " << kFirst + i;
    EXPECT_EQ(out[2 * i + 1], -level(kFirst + i)) << "frame " << kFirst + i;
  }
}

TEST(Silence, EverySourceFallsSilentOnceItsSoundHasStopped) {
  auto m = MakeMachine("sound=sb16:220:5:1:5;lpt=378,278");
  CaptureAudioSink sink;
  m->SetAudio(&sink);
  auto& mixer = m->Get<AudioMixer>();
  const auto all_silent = [&] {
    return m->Get<Speaker>().Silent() && m->Get<SbDsp>().Silent() && m->Get<FmChip>().Silent() &&
           m->Get<ParallelDacs>().Silent();
  };
  mixer.Flush();
  EXPECT_TRUE(all_silent()) << "nothing has sounded yet";
  // Each device makes a sound and ends on a level that is not the middle.
  m->Out8(0x43, 0xB6);
  m->Out8(0x42, 0x00);
  m->Out8(0x42, 0x10);
  m->Out8(0x61, m->In8(0x61) | 3);
  m->Out8(0x378, 0xF0);
  m->Out8(0x278, 0x10);
  m->Out8(0x22C, 0x10);
  m->Out8(0x22C, 0x80);
  WriteFm(*m, 0xA0, 0x40);
  WriteFm(*m, 0x23, 0x01);
  WriteFm(*m, 0x63, 0xF0);
  WriteFm(*m, 0x83, 0x0F);  // released at once
  WriteFm(*m, 0xB0, 0x31);
  m->Wait(100 * kNsPerMs);
  mixer.Flush();
  EXPECT_FALSE(all_silent());
  m->Out8(0x61, m->In8(0x61) & ~3);
  WriteFm(*m, 0xB0, 0x11);
  m->Wait(3 * kNsPerSecond);
  mixer.Flush();
  EXPECT_TRUE(m->Get<Speaker>().Silent());
  EXPECT_TRUE(m->Get<SbDsp>().Silent());
  EXPECT_TRUE(m->Get<FmChip>().Silent());
  EXPECT_TRUE(m->Get<ParallelDacs>().Silent()) << "a held level is no sound";
  // And the sink still gets every frame, as zeros.
  const size_t before = sink.frames();
  m->Wait(kNsPerSecond);
  mixer.Flush();
  EXPECT_NEAR(static_cast<double>(sink.frames() - before), kAudioRateHz, 2);
  for (size_t i = 2 * before; i < sink.samples().size(); ++i) ASSERT_EQ(sink.samples()[i], 0);
}

// Sources that add up beyond 16 bits are clipped, not wrapped: a printer-port DAC and the
// card's direct output both at their extremes, over blocks of every length.
TEST(AudioMixer, TheMixIsClippedTo16Bits) {
  auto m = MakeMachine("sound=sbpro:220:5:1;lpt=378");
  CaptureAudioSink sink;
  m->SetAudio(&sink);
  m->Out8(0x226, 1);
  m->Out8(0x226, 0);
  m->Out8(0x22C, 0xD1);
  for (const auto& [level, clipped] : {std::pair{0xFF, 32767}, std::pair{0x00, -32768}}) {
    m->Out8(0x378, static_cast<uint8_t>(level));
    m->Out8(0x22C, 0x10);
    m->Out8(0x22C, static_cast<uint8_t>(level));
    for (int64_t wait : {1'000'000, 13'577, 2'000'000}) {
      m->Wait(wait);
      m->Get<AudioMixer>().Flush();
      const std::vector<int16_t>& got = sink.samples();
      ASSERT_GE(got.size(), 2u);
      EXPECT_EQ(got[got.size() - 1], clipped) << level;
      EXPECT_EQ(got[got.size() - 2], clipped) << level;
    }
  }
}

// Under the virtual clock the same run sounds the same, sample for sample, silences
// skipped or not: what a WAVE file of it holds is byte for byte the same.
TEST(Silence, TheSameRunGivesTheSameSamples) {
  const auto run = [] {
    auto m = MakeMachine("sound=sbpro:220:5:1;lpt=378");
    CaptureAudioSink sink;
    m->SetAudio(&sink);
    m->Out8(0x226, 1);
    m->Out8(0x226, 0);
    m->Wait(kNsPerMs);
    for (int i = 0; i < 200; ++i) {
      m->Out8(0x378, static_cast<uint8_t>(i * 37));
      m->Out8(0x22C, 0x10);
      m->Out8(0x22C, static_cast<uint8_t>(i * 11));
      m->Wait(300'000);
    }
    WriteFm(*m, 0x23, 0x01);
    WriteFm(*m, 0x63, 0xF0);
    WriteFm(*m, 0x83, 0x0F);
    WriteFm(*m, 0xA0, 0x40);
    WriteFm(*m, 0xB0, 0x31);
    m->Wait(200 * kNsPerMs);
    WriteFm(*m, 0xB0, 0x11);
    m->Wait(2 * kNsPerSecond);
    m->Get<AudioMixer>().Flush();
    return sink.samples();
  };
  const std::vector<int16_t> first = run();
  EXPECT_GT(first.size(), 2u * kAudioRateHz);
  EXPECT_EQ(run(), first);
}

}  // namespace
}  // namespace platform
