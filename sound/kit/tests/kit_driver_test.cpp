// The card drivers heard on the virtual cards: a song played through KitInitDetect and
// KitPlayModule under the virtual clock must come out of the machine's audio exactly as
// the kit's own Render makes it — same samples at the same moments, so the same pitch and
// row timing, no gap or click where the DMA halves meet, no drift over ten seconds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "platform/sound/held_signal.h"
#include "sound/kit/kit.h"
#include "sound/kit/kit_state.h"
#include "sound/kit/testing/amf_writer.h"
#include "sound/kit/tests/song_render.h"

namespace kit {
namespace {

using test::AmfEvent;

constexpr double kPlaySeconds = 10.5;
constexpr int kAudioHz = platform::kAudioRateHz;

// Column 0 (left) holds note 60 for 16 rows, then changes its note every row; column 1
// (right) comes in at row 16 with a held note, cut at row 60. Two orders, looped.
std::vector<uint8_t> DriverSong() {
  test::AmfSong song(4, 11);
  int sine = song.AddInstrument(test::SineSample(1024, 16), 8363, 64);
  int square = song.AddInstrument(test::SquareSample(512, 32, 60), 8363, 48);
  std::vector<AmfEvent> left = {{0, 0x80, uint8_t(sine - 1)}, {0, 60, 64}};
  for (int row = 16; row < 64; ++row) left.push_back({uint8_t(row), uint8_t(50 + row % 12), 0xFF});
  std::vector<AmfEvent> right = {{16, 0x80, uint8_t(square - 1)}, {16, 55, 40}, {60, 0, 0}};
  int pattern = song.AddPattern({left, right});
  song.Order(pattern);
  song.Order(pattern);
  return song.Bytes();
}

// What the card was fed, as the DSP's levels (16-bit scale), one stereo pair a frame.
std::vector<int32_t> ReferenceLevels(const std::vector<uint8_t>& file, const MixFormat& format,
                                     size_t chunk_frames, size_t frames) {
  ModuleLoad load = ReadModule(file, false);
  Mixer mixer;
  EXPECT_TRUE(mixer.Open(load.module->channel_count, format));
  ModulePlayer player;
  player.Play(*load.module, mixer, true);
  std::vector<uint8_t> chunk(chunk_frames * format.FrameBytes());
  std::vector<int32_t> levels;
  while (levels.size() < frames * 2) {
    player.Render(chunk.data(), chunk_frames);
    for (size_t f = 0; f < chunk_frames; ++f) {
      for (int side = 0; side < 2; ++side) {
        int c = format.channels == 2 ? side : 0;
        int32_t level =
            format.bits == 8
                ? (chunk[f * format.channels + c] - 128) * 256
                : reinterpret_cast<const int16_t*>(chunk.data())[f * format.channels + c];
        levels.push_back(level);
      }
    }
  }
  return levels;
}

// The levels held from start_ns, one frame every 1/rate s, as the machine's audio mixer
// samples a DSP's output: area means over each 44.1 kHz frame, for frames [from, to)
// (zero below).
std::vector<double> HeldAt44k(const std::vector<int32_t>& levels, double rate_hz, double start_ns,
                              size_t from, size_t to) {
  platform::HeldSignal held;
  double from_ns = platform::AudioFrameNs(int64_t(from)),
         to_ns = platform::AudioFrameNs(int64_t(to));
  size_t first = size_t(std::max(0.0, (from_ns - start_ns) * rate_hz / 1e9 - 1));
  for (size_t f = first; f < levels.size() / 2; ++f) {
    double t = start_ns + f * 1e9 / rate_hz;
    if (t > to_ns) break;
    held.Set(std::llround(t), levels[2 * f], levels[2 * f + 1]);
  }
  std::vector<double> means, out(to * 2, 0.0);
  std::vector<int32_t> block((to - from) * 2);
  held.RenderMeans(platform::AudioBlock{int64_t(from), block}, means);
  std::copy(means.begin(), means.end(), out.begin() + from * 2);
  return out;
}

struct Fit {
  double gain[2] = {0, 0};
  double residual = 0;  // RMS of capture − gain × reference, over the reference's RMS
};

Fit FitWindow(const std::vector<int16_t>& capture, const std::vector<double>& ref, size_t from,
              size_t to) {
  Fit fit;
  double err = 0, power = 0;
  for (int side = 0; side < 2; ++side) {
    double xy = 0, yy = 0;
    for (size_t i = from; i < to; ++i) {
      xy += capture[2 * i + side] * ref[2 * i + side];
      yy += ref[2 * i + side] * ref[2 * i + side];
    }
    fit.gain[side] = yy > 0 ? xy / yy : 0;
    for (size_t i = from; i < to; ++i) {
      double d = capture[2 * i + side] - fit.gain[side] * ref[2 * i + side];
      err += d * d;
      power += fit.gain[side] * fit.gain[side] * ref[2 * i + side] * ref[2 * i + side];
    }
  }
  fit.residual = power > 0 ? std::sqrt(err / power) : 1;
  return fit;
}

// Zero-crossing pitch of one side of interleaved 44.1 kHz frames.
template <class T>
double PitchOf(const std::vector<T>& stereo, int side, size_t from, size_t to) {
  test::Pcm pcm;
  pcm.channels = 1;
  for (size_t i = from; i < to; ++i)
    pcm.samples.push_back(int16_t(std::lround(stereo[2 * i + side])));
  return test::PitchHz(pcm, 0, pcm.frames());
}

// The start of the reference within `reach` of around_ns that matches frames [from, to)
// of the capture best: a coarse search, then a fine one.
double BestStart(const std::vector<int16_t>& capture, const std::vector<int32_t>& levels,
                 double rate_hz, double around_ns, double reach_ns, size_t from, size_t to) {
  double best_ns = around_ns;
  for (double step : {5'000.0, 250.0}) {
    double centre = best_ns, best = 1e9;
    for (double t = centre - reach_ns; t <= centre + reach_ns; t += step) {
      double r = FitWindow(capture, HeldAt44k(levels, rate_hz, t, from, to), from, to).residual;
      if (r < best) best = r, best_ns = t;
    }
    reach_ns = step;
  }
  return best_ns;
}

struct Played {
  std::vector<int16_t> capture;
  MixFormat format;
  size_t half_frames = 0;
  double dsp_rate = 0;  // frames per second the card really takes
  int64_t started_ns = 0;
  int64_t stopped_ns = 0;
};

Played PlayOnCard(const std::string& profile, uint32_t rate, const std::vector<uint8_t>& file,
                  int& init_result) {
  harness::TestRun run(profile);
  EXPECT_TRUE(run.ok()) << run.setup_error();
  run.AddDrive('C').dir.WriteFile("SONG.AMF", std::string(file.begin(), file.end()));
  Played played;
  run.Run([&] {
    auto& pc = platform::Pc();
    init_result = KitInitDetect(rate, 2048, 0);
    if (init_result != 0) return 1;
    auto module = KitLoadModule("C:\\SONG.AMF", false);
    const auto& driver = detail::Kit().driver;
    played.format = driver.format;
    played.half_frames = driver.ring_bytes / 2 / driver.format.FrameBytes();
    played.started_ns = pc.now_ns();
    KitStartVoices();
    KitOpenChannels(module->channel_count, 1);
    KitPlayModule(*module, true);
    pc.Wait(int64_t(kPlaySeconds * 1e9));
    played.stopped_ns = pc.now_ns();
    KitStopModule();
    KitCloseTimer();
    KitCloseMixer();
    KitCloseModulePlayer();
    return 0;
  });
  played.capture = run.Sound();
  return played;
}

struct Case {
  const char* profile;
  uint32_t rate;
  uint8_t bits, channels;
  double dsp_rate;  // what the DSP's time constant or rate command gives
};

void ExpectPlays(const Case& c, const std::vector<uint8_t>& file) {
  int init = -1;
  Played p = PlayOnCard(c.profile, c.rate, file, init);
  ASSERT_EQ(init, 0);
  EXPECT_EQ(p.format.bits, c.bits);
  EXPECT_EQ(p.format.channels, c.channels);
  EXPECT_NEAR(p.format.rate_hz, c.dsp_rate, 1);
  // Up to the stop; the fade after it is the mixer's.
  size_t frames = std::min(p.capture.size() / 2, size_t(platform::AudioFramesAt(p.stopped_ns)));
  ASSERT_GE(frames, size_t(kPlaySeconds * kAudioHz));

  // The first sound, then the start within a few microseconds of it that matches best.
  size_t onset = 0;
  while (onset < frames && p.capture[2 * onset] == 0 && p.capture[2 * onset + 1] == 0) ++onset;
  ASSERT_LT(onset, size_t(kAudioHz / 2)) << "no sound in the first half second";
  size_t song_frames = size_t((kPlaySeconds + 0.5) * p.format.rate_hz);
  std::vector<int32_t> levels = ReferenceLevels(file, p.format, p.half_frames, song_frames);
  double best_ns = BestStart(p.capture, levels, p.format.rate_hz, onset * 1e9 / kAudioHz,
                             3e9 / p.format.rate_hz, onset, onset + kAudioHz / 4);
  std::vector<double> ref = HeldAt44k(levels, p.format.rate_hz, best_ns, 0, frames);

  // Every frame of the ten seconds matches: no gap, click or drift anywhere.
  Fit whole = FitWindow(p.capture, ref, onset, frames);
  EXPECT_LT(whole.residual, 0.005);
  double worst = 0;
  size_t worst_at = 0;
  for (size_t i = onset; i < frames; ++i) {
    for (int s = 0; s < 2; ++s) {
      double d = std::abs(p.capture[2 * i + s] - whole.gain[s] * ref[2 * i + s]);
      if (d > worst) worst = d, worst_at = i;
    }
  }
  EXPECT_LT(worst, 200) << "worst at " << double(worst_at) / kAudioHz << " s";

  // Pitch of the held note near the start and, an order later, near eight seconds.
  size_t row = size_t(0.12 * kAudioHz);
  for (size_t from : {onset + 2 * row, onset + 66 * row}) {
    double heard = PitchOf(p.capture, 0, from, from + 10 * row);
    double made = PitchOf(ref, 0, from, from + 10 * row);
    EXPECT_NEAR(heard, made, made * 0.005) << "at " << double(from) / kAudioHz << " s";
    EXPECT_NEAR(heard, 8363.0 / 16, 8363.0 / 16 * 0.005);
  }
  // Row timing over the whole time: the start that fits the last second best is the
  // start that fits the first.
  double tail_best_ns =
      BestStart(p.capture, levels, p.format.rate_hz, best_ns, 200'000, frames - kAudioHz, frames);
  EXPECT_NEAR(tail_best_ns, best_ns, 5'000) << "drift over ten seconds";
}

TEST(KitDriver, PlaysTheSongOnEveryCard) {
  const Case cases[] = {
      {"sound=sb:220:2:3", 22000, 8, 1, 1e6 / 45},          // single-cycle blocks
      {"sound=sbpro:220:5:1", 11025, 8, 2, 1e6 / 45 / 2},   // auto-init, normal speed
      {"sound=sb:230:9:0", 11025, 8, 1, 1e6 / 90},          // IRQ 9 on the slave
      {"sound=sbpro:240:10:3", 22000, 8, 2, 1e6 / 22 / 2},  // high speed, IRQ on the slave
      {"sound=sb16:220:5:1:5", 44100, 16, 2, 44100},
      {"sound=sb16:260:10:0:7", 22000, 16, 2, 22000},
  };
  const std::vector<uint8_t> file = DriverSong();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    ExpectPlays(c, file);
  }
}

}  // namespace
}  // namespace kit
