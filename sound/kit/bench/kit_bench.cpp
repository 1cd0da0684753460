// Speed of the kit on one core; the "realtime" counters say how many seconds of sound one
// second of work makes.
//   MixThirtyTwoChannels: the mixer alone, 32 looping channels at 32 different rates (4 kHz
//     to 48 kHz, so both up- and down-sampling) with interpolation into 44.1 kHz 16-bit
//     stereo. Instructions per output frame: run it under
//       valgrind --tool=callgrind sound_kit_bench --benchmark_filter=Mix
//     and divide Mixer::Mix's inclusive count by the "frames" counter.
//   Song/4 and Song/16: a 4-channel and a 16-channel song of ours (written with the tests'
//     AMF writer, about a minute each), loaded and rendered whole at 44.1 kHz 16-bit stereo
//     with linear interpolation by the kit's player, by openmpt123 (--filter 2) and by xmp
//     (-i linear), the peers as processes writing their output to a file. Wall time. The
//     kit's player renders them at 22.05 kHz too (the second argument), a common card rate.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sound/kit/amf_module.h"
#include "sound/kit/bench/bench_song.h"
#include "sound/kit/mixer.h"
#include "sound/kit/module_player.h"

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

namespace fs = std::filesystem;
using kit::bench::BenchSong;

void KitPlayerSong(benchmark::State& state) {
  int channels = int(state.range(0));
  uint32_t rate = uint32_t(state.range(1));
  std::vector<uint8_t> bytes = BenchSong(channels);
  std::vector<int16_t> buffer(4096 * 2);
  double frames = 0;
  for (auto _ : state) {
    kit::ModuleLoad load = kit::ReadModule(bytes, false);
    kit::Mixer mixer;
    mixer.Open(channels, {rate, 16, 2});
    kit::ModulePlayer player;
    player.Play(*load.module, mixer, false);
    while (player.playing()) {
      player.Render(buffer.data(), 4096);
      benchmark::DoNotOptimize(buffer.data());
      frames += 4096;
    }
  }
  state.counters["realtime"] = benchmark::Counter(frames / rate, benchmark::Counter::kIsRate);
}
BENCHMARK(KitPlayerSong)
    ->ArgsProduct({{4, 16}, {22050, 44100}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void OpenMptSong(benchmark::State& state) {
  kit::bench::TimeSongCommand(
      state, "openmpt123",
      "openmpt123 --quiet --render --samplerate 44100 --filter 2 --no-float --force "
      "@SONG@ >/dev/null 2>&1",
      "@SONG@.wav");
}
BENCHMARK(OpenMptSong)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

void XmpSong(benchmark::State& state) {
  kit::bench::TimeSongCommand(
      state, "xmp",
      "xmp --norc --quiet -d file -o @SONG@.raw -f 44100 -i linear @SONG@ >/dev/null 2>&1",
      "@SONG@.raw");
}
BENCHMARK(XmpSong)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
