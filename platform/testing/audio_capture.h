#pragma once
// Test helpers for the sound a machine makes: an audio sink that keeps every frame, and a
// tone finder that turns the frames back into (start, end, frequency) spans, so a test can
// say "1000 Hz for 50 ms, then 2000 Hz" without caring about the waveform's shape.
//
//   platform::testing::CaptureAudioSink sink;
//   machine.SetAudio(&sink);
//   ... run ...
//   machine.Get<platform::AudioMixer>().Flush();
//   auto tones = platform::testing::FindTones(sink.samples());

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/machine/host.h"

namespace platform::testing {

class CaptureAudioSink : public AudioSink {
 public:
  void Write(std::span<const int16_t> interleaved_stereo) override {
    samples_.insert(samples_.end(), interleaved_stereo.begin(), interleaved_stereo.end());
  }
  const std::vector<int16_t>& samples() const { return samples_; }
  size_t frames() const { return samples_.size() / 2; }
  double seconds() const { return static_cast<double>(frames()) / kAudioRateHz; }
  void Clear() { samples_.clear(); }

 private:
  std::vector<int16_t> samples_;
};

// The loudness of one side (0 left, 1 right) over [from_s, to_s): the root mean square
// about its mean, so that a level held still (a card that stopped) counts as silence.
inline double SideLevel(std::span<const int16_t> stereo, double from_s, double to_s, int side = 0) {
  const auto from = static_cast<size_t>(from_s * kAudioRateHz);
  const auto to = std::min(static_cast<size_t>(to_s * kAudioRateHz), stereo.size() / 2);
  if (to <= from) return 0;
  double sum = 0, squares = 0;
  for (size_t i = from; i < to; ++i) {
    const double v = stereo[2 * i + static_cast<size_t>(side)];
    sum += v;
    squares += v * v;
  }
  const double n = static_cast<double>(to - from), mean = sum / n;
  return std::sqrt(std::max(0.0, squares / n - mean * mean));
}

struct Tone {
  double start_s = 0;  // the first rising zero crossing
  double end_s = 0;    // one period after the last one
  double hz = 0;
  int periods = 0;
};

// Finds runs of steady periods in the left channel. The signal is measured against its
// local mean over mean_window_s (so a DC drift, as the speaker's high-pass settles, moves
// no crossing) with a hysteresis of `threshold`; a period more than 5 % off the one before
// starts a new run; runs of fewer than min_periods periods are dropped.
inline std::vector<Tone> FindTones(std::span<const int16_t> stereo, int threshold = 300,
                                   double mean_window_s = 0.02, int min_periods = 3) {
  const size_t n = stereo.size() / 2;
  std::vector<double> prefix(n + 1, 0);
  for (size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + stereo[2 * i];
  const auto half = static_cast<size_t>(mean_window_s * kAudioRateHz / 2);
  auto centred = [&](size_t i) {
    size_t lo = i > half ? i - half : 0, hi = std::min(n, i + half + 1);
    return stereo[2 * i] - (prefix[hi] - prefix[lo]) / static_cast<double>(hi - lo);
  };

  std::vector<double> rises;  // rising crossings, in frames
  bool low = false;
  double last_below_zero = -1;  // where the signal last went from <= 0 to > 0
  double prev = 0;
  for (size_t i = 0; i < n; ++i) {
    double v = centred(i);
    if (i > 0 && prev <= 0 && v > 0) last_below_zero = static_cast<double>(i) - v / (v - prev);
    if (v < -threshold) low = true;
    if (v > threshold && low) {
      low = false;
      if (last_below_zero >= 0) rises.push_back(last_below_zero);
    }
    prev = v;
  }

  std::vector<Tone> tones;
  auto close_run = [&](size_t first, size_t last) {  // rises[first..last] form one run
    int periods = static_cast<int>(last - first);
    if (periods < min_periods) return;
    double period = (rises[last] - rises[first]) / periods;
    tones.push_back({rises[first] / kAudioRateHz, (rises[last] + period) / kAudioRateHz,
                     kAudioRateHz / period, periods});
  };
  size_t first = 0;
  for (size_t i = 2; i < rises.size(); ++i) {
    if (i - first < 2) continue;
    double p = rises[i] - rises[i - 1], before = rises[i - 1] - rises[i - 2];
    if (std::abs(p - before) <= 0.05 * before) continue;
    if (i - first == 2) {
      first = i - 1;  // a lone period (a stray crossing, a gap): start over from here
    } else {
      close_run(first, i - 1);
      first = i;
    }
  }
  if (!rises.empty()) close_run(first, rises.size() - 1);
  return tones;
}

}  // namespace platform::testing
