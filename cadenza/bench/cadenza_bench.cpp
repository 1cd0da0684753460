// CADENZA as a whole process rendering our 4- and 16-channel songs to a WAVE file at its
// 22 kHz mixing rate under the virtual clock (the key script waits the song's length,
// then Esc), against openmpt123 (--filter 2, linear) and xmp (-i linear) rendering the same
// files at 22 kHz in the same run, each writing a new file. Wall time; the "realtime"
// counter is seconds of sound per second.
#include <benchmark/benchmark.h>

#include <string>

#include "sound/kit/bench/bench_song.h"

namespace {

void CadenzaSong(benchmark::State& state) {
  kit::bench::TimeSongCommand(
      state, SNX_BENCH_RUN_DIR "/CADENZA",
      "cd \"$(dirname @SONG@)\" && SNX_AUDIO=wav:@SONG@.cadenza.wav SNX_CLOCK=virtual "
      "SNX_KEYS='wait:@MS@ Esc' '" SNX_BENCH_RUN_DIR "/CADENZA' @SONG@ >/dev/null 2>&1",
      "@SONG@.cadenza.wav");
}
BENCHMARK(CadenzaSong)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

void OpenMptSong22k(benchmark::State& state) {
  kit::bench::TimeSongCommand(state, "openmpt123",
                              "openmpt123 --quiet --render --samplerate 22000 --filter 2 "
                              "--no-float --force @SONG@ >/dev/null 2>&1",
                              "@SONG@.wav");
}
BENCHMARK(OpenMptSong22k)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

void XmpSong22k(benchmark::State& state) {
  kit::bench::TimeSongCommand(
      state, "xmp",
      "xmp --norc --quiet -d file -o @SONG@.raw -f 22000 -i linear @SONG@ >/dev/null 2>&1",
      "@SONG@.raw");
}
BENCHMARK(XmpSong22k)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
