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
//     (-i linear), the peers as processes writing their output to a file. Wall time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sound/kit/amf_module.h"
#include "sound/kit/mixer.h"
#include "sound/kit/module_player.h"
#include "sound/kit/tests/amf_writer.h"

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
using kit::test::AmfEvent;

constexpr int kSongRate = 44100;

// Eight patterns, each channel with its own instrument: notes every few rows over three
// octaves, with vibrato, slides, arpeggio and tone portamento between them.
std::vector<uint8_t> BenchSong(int channels) {
  kit::test::AmfSong song(channels, 11);
  for (int c = 0; c < 16; ++c) song.file().positions[c] = int8_t(c % 2 ? 40 : -40);
  for (int c = 0; c < channels; ++c) {
    std::vector<uint8_t> data = c % 3 == 2 ? kit::test::SquareSample(3000 + 300 * c, 24 + c)
                                           : kit::test::SineSample(2000 + 500 * c, 16 + 2 * c, 90);
    song.AddInstrument(data, uint16_t(8363 + 1000 * (c % 5)), uint8_t(40 + c % 24));
  }
  const uint8_t effects[][2] = {{0x89, 0x46}, {0x82, 0xFF}, {0x88, 0x37}, {0x84, 0x02},
                                {0x86, 0x08}, {0x8B, 0x01}, {0x84, 0xFE}, {0x91, 0x02}};
  for (int p = 0; p < 8; ++p) {
    std::vector<std::vector<AmfEvent>> columns(channels);
    for (int c = 0; c < channels; ++c) {
      int step = 2 + (c + p) % 3;
      columns[c].push_back({0, 0x80, uint8_t(c)});
      for (int row = (c % 2); row < 64; row += step) {
        columns[c].push_back({uint8_t(row), uint8_t(36 + (row * 7 + c * 5 + p * 3) % 36), 0xFF});
        const uint8_t* e = effects[(row / step + c + p) % 8];
        columns[c].push_back({uint8_t(row), e[0], e[1]});
      }
    }
    song.Order(song.AddPattern(columns));
  }
  return song.Bytes();
}

fs::path SongFile(int channels) {
  fs::path dir = fs::temp_directory_path() / "snx-kit-bench";
  fs::create_directories(dir);
  fs::path path = dir / ("song" + std::to_string(channels) + ".amf");
  std::vector<uint8_t> bytes = BenchSong(channels);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

// Seconds of sound in the song, as the kit's player plays it.
double SongSeconds(int channels) {
  std::vector<uint8_t> bytes = BenchSong(channels);
  kit::ModuleLoad load = kit::ReadModule(bytes, false);
  kit::Mixer mixer;
  mixer.Open(channels, {kSongRate, 16, 2});
  kit::ModulePlayer player;
  player.Play(*load.module, mixer, false);
  double seconds = 0;
  while (player.playing()) {
    seconds += 2.5 / player.tempo();
    player.Tick();
  }
  return seconds;
}

void KitPlayerSong(benchmark::State& state) {
  int channels = int(state.range(0));
  std::vector<uint8_t> bytes = BenchSong(channels);
  std::vector<int16_t> buffer(4096 * 2);
  double frames = 0;
  for (auto _ : state) {
    kit::ModuleLoad load = kit::ReadModule(bytes, false);
    kit::Mixer mixer;
    mixer.Open(channels, {kSongRate, 16, 2});
    kit::ModulePlayer player;
    player.Play(*load.module, mixer, false);
    while (player.playing()) {
      player.Render(buffer.data(), 4096);
      benchmark::DoNotOptimize(buffer.data());
      frames += 4096;
    }
  }
  state.counters["realtime"] = benchmark::Counter(frames / kSongRate, benchmark::Counter::kIsRate);
}
BENCHMARK(KitPlayerSong)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

// A peer rendering the song file as a process; skipped when it is not installed.
void PeerSong(benchmark::State& state, const std::string& program, const std::string& command) {
  if (std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) != 0) {
    state.SkipWithError((program + " is not installed").c_str());
    return;
  }
  int channels = int(state.range(0));
  fs::path song = SongFile(channels);
  std::string line = command;
  for (size_t at; (at = line.find("@SONG@")) != std::string::npos;)
    line.replace(at, 6, song.string());
  double seconds = SongSeconds(channels);
  for (auto _ : state) {
    if (std::system(line.c_str()) != 0) {
      state.SkipWithError((program + " failed").c_str());
      return;
    }
  }
  state.counters["realtime"] =
      benchmark::Counter(seconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

void OpenMptSong(benchmark::State& state) {
  PeerSong(state, "openmpt123",
           "openmpt123 --quiet --render --samplerate 44100 --filter 2 --no-float --force "
           "@SONG@ >/dev/null 2>&1");
}
BENCHMARK(OpenMptSong)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

void XmpSong(benchmark::State& state) {
  PeerSong(state, "xmp",
           "xmp --norc --quiet -d file -o @SONG@.raw -f 44100 -i linear @SONG@ >/dev/null 2>&1");
}
BENCHMARK(XmpSong)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
