/*
 * Turns songs into buffers that can be measured. One path plays AMF bytes through the module
 * player and mixer, the other reads a finished render from disk, and both end in the same
 * interleaved Pcm. The measuring functions take such a buffer with a frame range, cut the range to
 * the frames that exist and give 0 when nothing is left to measure. A song that fails to load or a
 * file that cannot be read shows up as a buffer without frames.
 */
#include "sound/kit/tests/song_render.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "sound/kit/amf_module.h"
#include "sound/kit/mixer.h"
#include "sound/kit/module_player.h"

namespace kit::test {

Pcm RenderSong(std::span<const uint8_t> file, int rate, int channels, double max_seconds) {
  Pcm pcm;
  pcm.rate = rate;
  pcm.channels = channels;
  ModuleLoad load = ReadModule(file, false);
  if (load.error != kModuleLoaded) return pcm;
  Mixer mixer;
  if (!mixer.Open(std::max<int>(load.module->channel_count, 1),
                  {uint32_t(rate), 16, uint8_t(channels)}))
    return pcm;
  ModulePlayer player;
  player.Play(*load.module, mixer, false);
  std::vector<int16_t> block(1024 * channels);
  size_t limit = size_t(max_seconds * rate);
  // Whole blocks of 1024 frames are appended, so the limit can be overrun: one second at 44100
  // takes 44 blocks, or 45056 frames.
  while (player.playing() && pcm.frames() < limit) {
    player.Render(block.data(), 1024);
    pcm.samples.insert(pcm.samples.end(), block.begin(), block.end());
  }
  return pcm;
}

double PitchHz(const Pcm& pcm, size_t from, size_t to, int side) {
  to = std::min(to, pcm.frames());
  int crossings = 0;
  double first = 0, last = 0;
  for (size_t i = from + 1; i < to; ++i) {
    double a = pcm.samples[(i - 1) * pcm.channels + side];
    double b = pcm.samples[i * pcm.channels + side];
    if (a < 0 && b >= 0) {
      // The crossing is placed on a straight line between the two samples: from -100 to 300 it
      // lies a quarter of a frame after the first. Five crossings spread over 400 frames span four
      // periods, which at 44100 gives 441 Hz.
      double t = double(i - 1) + -a / (b - a);
      if (crossings == 0) first = t;
      last = t;
      ++crossings;
    }
  }
  return crossings < 2 ? 0 : (crossings - 1) * pcm.rate / (last - first);
}

double Level(const Pcm& pcm, size_t from, size_t to, int side) {
  to = std::min(to, pcm.frames());
  if (to <= from) return 0;
  double sum = 0;
  for (size_t i = from; i < to; ++i) {
    double x = pcm.samples[i * pcm.channels + side];
    sum += x * x;
  }
  return std::sqrt(sum / double(to - from));
}

std::vector<Window> PerTick(const Pcm& pcm, double tick_frames, size_t ticks, int side,
                            size_t skip) {
  std::vector<Window> out;
  for (size_t t = 0; t < ticks; ++t) {
    // Both edges are rounded from the exact product, so fractions do not add up: ticks of 882.5
    // frames start at 0, 883 and 1765.
    size_t from = size_t(std::lround(t * tick_frames)) + skip;
    size_t to = size_t(std::lround((t + 1) * tick_frames));
    out.push_back({PitchHz(pcm, from, to, side), Level(pcm, from, to, side)});
  }
  return out;
}

Pcm ReadPcm(const std::filesystem::path& path, int rate, int channels) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t start = 0;
  if (bytes.size() > 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0) {
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
      uint32_t length;
      std::memcpy(&length, &bytes[at + 4], 4);
      if (std::memcmp(&bytes[at], "data", 4) == 0) {
        start = at + 8;
        break;
      }
      // Chunks are padded to an even length: one of 5 bytes moves on by 14, its header included.
      at += 8 + length + (length & 1);
    }
  }
  Pcm pcm;
  pcm.rate = rate;
  pcm.channels = channels;
  if (start <= bytes.size()) {
    pcm.samples.resize((bytes.size() - start) / 2);
    std::memcpy(pcm.samples.data(), bytes.data() + start, pcm.samples.size() * 2);
  }
  return pcm;
}

}  // namespace kit::test
