#pragma once
// Rendering our test songs through the kit's player and measuring what comes out: pitch
// and level in windows (one per tick, or fixed lengths), so tests can compare the sound
// with what the format's rules say it must be, and with the peer players' renders.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace kit::test {

// Interleaved 16-bit frames.
struct Pcm {
  int rate = 44100;
  int channels = 1;
  std::vector<int16_t> samples;

  size_t frames() const { return samples.size() / channels; }
};

// Plays `file` (AMF bytes) with the loop off until the song ends or `max_seconds` pass.
Pcm RenderSong(std::span<const uint8_t> file, int rate = 44100, int channels = 1,
               double max_seconds = 30);

// Pitch (from interpolated upward zero crossings, 0 when fewer than two) and RMS level of
// one side over frames [from, to).
double PitchHz(const Pcm& pcm, size_t from, size_t to, int side = 0);
double Level(const Pcm& pcm, size_t from, size_t to, int side = 0);

// One measurement per tick of `tick_frames` frames, leaving out each tick's first
// `skip` frames (the mixer's ramp).
struct Window {
  double hz = 0;
  double level = 0;
};
std::vector<Window> PerTick(const Pcm& pcm, double tick_frames, size_t ticks, int side = 0,
                            size_t skip = 120);

// A 16-bit WAVE or raw file (the peers' output) read back.
Pcm ReadPcm(const std::filesystem::path& path, int rate, int channels);

}  // namespace kit::test
