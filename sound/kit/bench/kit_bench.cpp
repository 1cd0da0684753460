// Mixing speed of the kit on one core. MixThirtyTwoChannels mixes 32 looping channels at
// 32 different rates (4 kHz to 48 kHz, so both up- and down-sampling) with interpolation into
// 44.1 kHz 16-bit stereo; the "realtime" counter says how many seconds of sound one second
// of mixing makes. Instructions per output frame: run it under
//   valgrind --tool=callgrind sound_kit_bench --benchmark_filter=Mix --benchmark_min_time=1x
// and divide Mixer::Mix's inclusive count by the frames mixed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "sound/kit/mixer.h"

namespace {

void MixThirtyTwoChannels(benchmark::State& state) {
  std::vector<std::vector<int8_t>> samples(32);
  kit::Mixer mixer;
  mixer.Open(32, {44100, 16, 2});
  for (int c = 0; c < 32; ++c) {
    std::vector<int8_t>& data = samples[c];
    data.resize(4000 + 977 * c);
    for (size_t i = 0; i < data.size(); ++i)
      data[i] = int8_t(100 * std::sin(double(i) * (0.05 + 0.01 * c)));
    mixer.SetSample(
        c, {data.data(), uint32_t(data.size()), 500, uint32_t(data.size()), kit::kSampleLoops});
    mixer.SetPanning(c, (c % 2 ? 32 : -32));
    mixer.PlaySample(c, 4000 + 1400 * c + 7, 40 + c % 24);
  }
  constexpr size_t kFrames = 1024;
  std::vector<int16_t> buffer(kFrames * 2);
  for (auto _ : state) {
    mixer.Mix(buffer.data(), kFrames);
    benchmark::DoNotOptimize(buffer.data());
  }
  double frames = double(state.iterations()) * kFrames;
  state.counters["realtime"] = benchmark::Counter(frames / 44100, benchmark::Counter::kIsRate);
  state.counters["frames"] = frames;
}
BENCHMARK(MixThirtyTwoChannels);

}  // namespace

BENCHMARK_MAIN();
