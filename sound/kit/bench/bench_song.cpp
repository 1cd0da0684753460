/*
 * Builds a repeatable song in memory, writes it out for other players, works out how long it
 * sounds, and times a shell command that renders it. The song depends on the channel count alone,
 * so each player gets the same notes and the computed length holds for the file as well.
 * TimeSongCommand ties these together: it checks that the program exists, writes the file, fills
 * in the command's marks and then runs it once per iteration.
 */
#include "sound/kit/bench/bench_song.h"

#include <cstdlib>
#include <fstream>

#include "sound/kit/amf_module.h"
#include "sound/kit/mixer.h"
#include "sound/kit/module_player.h"
#include "sound/kit/testing/amf_writer.h"

namespace kit::bench {

namespace fs = std::filesystem;
using kit::test::AmfEvent;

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
        // Notes stay within 36 to 71. In channel 1 of pattern 2 the step is 2, so row 1 gets note
        // 36 + (7 + 5 + 6) % 36 = 54 and effect 0 + 1 + 2 = 3.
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
  // The temporary stream closes at the end of this statement, so the file is complete before its
  // path is returned.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

double SongSeconds(int channels) {
  std::vector<uint8_t> bytes = BenchSong(channels);
  kit::ModuleLoad load = kit::ReadModule(bytes, false);
  kit::Mixer mixer;
  mixer.Open(channels, {44100, 16, 2});
  kit::ModulePlayer player;
  player.Play(*load.module, mixer, false);
  double seconds = 0;
  while (player.playing()) {
    // A tick lasts 2.5 / tempo seconds, 20 ms at tempo 125. The tempo is read before Tick, which
    // may change it. Nothing is mixed, so this costs far less than a rendering.
    seconds += 2.5 / player.tempo();
    player.Tick();
  }
  return seconds;
}

namespace {
std::string WithSong(std::string line, const fs::path& song) {
  // Each search starts again from the front, so the path itself must not contain the mark or the
  // loop would not end.
  for (size_t at; (at = line.find("@SONG@")) != std::string::npos;)
    line.replace(at, 6, song.string());
  return line;
}
}  // namespace

void TimeSongCommand(benchmark::State& state, const std::string& program,
                     const std::string& command, const std::string& output) {
  if (std::system(("command -v '" + program + "' >/dev/null 2>&1").c_str()) != 0) {
    state.SkipWithError((program + " is not installed").c_str());
    return;
  }
  int channels = int(state.range(0));
  fs::path song = SongFile(channels);
  std::string line = WithSong(command, song);
  const fs::path written = WithSong(output, song);
  double seconds = SongSeconds(channels);
  for (size_t at; (at = line.find("@MS@")) != std::string::npos;)
    line.replace(at, 4, std::to_string(int(seconds * 1000)));
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ignored;
    fs::remove(written, ignored);
    state.ResumeTiming();
    if (std::system(line.c_str()) != 0) {
      state.SkipWithError((program + " failed").c_str());
      return;
    }
  }
  // The rate divides by the measured time: a 60-second song rendered in 2 seconds per run counts
  // as 30.
  state.counters["realtime"] =
      benchmark::Counter(seconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace kit::bench
