// Our test songs rendered by the kit's player and by two peer players (openmpt123 and
// xmp, both with linear interpolation at 44.1 kHz) from the same files: the rows must fall
// at the same times, and the pitch and loudness envelopes must follow each other. Each
// song plays on the first column only, which every player pans hard left, so the left
// sides compare. A peer that is not installed is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sound/kit/tests/amf_writer.h"
#include "sound/kit/tests/song_render.h"

namespace kit {
namespace {

namespace fs = std::filesystem;
using test::AmfEvent;
using test::AmfSong;
using test::Pcm;

constexpr int kRate = 44100;
constexpr size_t kWindow = 441;  // 10 ms

bool HaveTool(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

class Scratch {
 public:
  Scratch() {
    dir_ = fs::temp_directory_path() /
           ("snx-kit-peers-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + std::to_string(std::rand()));
    fs::create_directories(dir_);
  }
  ~Scratch() { fs::remove_all(dir_); }
  fs::path File(const std::string& name) const { return dir_ / name; }

 private:
  fs::path dir_;
};

// A melody over the effects people use most: notes at several pitches, volume slides,
// portamento both ways, tone portamento, vibrato, arpeggio, fine slides, a tempo and a
// speed change, a pattern break and a note cut.
std::vector<uint8_t> MelodySong() {
  AmfSong song(4, 11);
  song.AddInstrument(test::SineSample(4096, 32, 100), 8363, 64);
  song.AddInstrument(test::SquareSample(4096, 64, 60), 16726, 48);
  std::vector<AmfEvent> a = {
      {0, 0x80, 0},  {0, 60, 64},      {4, 67, 0xFF},    {8, 0x82, 0xFD},  {12, 72, 64},
      {12, 0x84, 3}, {16, 64, 48},     {16, 0x84, 0xFA}, {20, 62, 64},     {24, 69, 0xFF},
      {24, 0x86, 6}, {28, 65, 0xFF},   {28, 0x89, 0x66}, {32, 0x88, 0x37}, {36, 0x80, 1},
      {36, 55, 64},  {40, 0x91, 0xF8}, {42, 0x83, 40},   {44, 57, 0xFF},   {44, 0x92, 10},
      {48, 59, 64},  {48, 0x82, 2},    {52, 0x8B, 0xFE}, {56, 0x94, 3},    {58, 60, 64}};
  std::vector<AmfEvent> b = {{0, 0x80, 0},     {0, 48, 64},  {8, 53, 0xFF},    {16, 55, 50},
                             {16, 0x84, 0xFC}, {24, 60, 64}, {24, 0x89, 0x48}, {32, 0x8C, 8}};
  std::vector<AmfEvent> c = {{8, 72, 64},   {16, 0x86, 4}, {16, 60, 0xFF},
                             {32, 0x93, 2}, {32, 67, 64},  {40, 0x8D, 3}};
  std::vector<AmfEvent> d = {{0, 60, 40}, {4, 0x82, 4}, {12, 0, 0}};
  // Tempo and speed changes stand in the silent second column: the peers keep one
  // effect per row and channel, so two on one row would be heard differently.
  std::vector<AmfEvent> faster = {{0, 0x95, 150}, {1, 0x81, 4}};
  std::vector<AmfEvent> slower = {{0, 0x81, 6}, {1, 0x95, 125}};
  song.Order(song.AddPattern({a}));
  song.Order(song.AddPattern({b, faster}));
  song.Order(song.AddPattern({c, slower}));
  song.Order(song.AddPattern({d}));
  return song.Bytes();
}

struct Closeness {
  size_t windows = 0;       // windows where both sound
  double pitch_agree = 0;   // share of them with pitches within 1 %
  double pitch_median = 0;  // median relative pitch difference
  double level_ratio = 0;   // median of peer level / ours
  double level_p95 = 0;     // 95th percentile of |ours × ratio − peer| / peer's full level
  double end_ours = 0, end_peer = 0;  // seconds of sound
};

double LastSound(const Pcm& pcm) {
  for (size_t w = pcm.frames() / kWindow; w-- > 0;)
    if (test::Level(pcm, w * kWindow, (w + 1) * kWindow) > 300)
      return (w + 1) * kWindow / double(kRate);
  return 0;
}

Closeness Compare(const Pcm& ours, const Pcm& peer) {
  Closeness c;
  std::vector<double> pitch_errors, ratios;
  std::vector<std::pair<double, double>> levels;
  double peer_full = 0;
  for (size_t w = 0; (w + 1) * kWindow <= std::min(ours.frames(), peer.frames()); ++w) {
    size_t from = w * kWindow, to = from + kWindow;
    double lo = test::Level(ours, from, to), lp = test::Level(peer, from, to);
    peer_full = std::max(peer_full, lp);
    levels.emplace_back(lo, lp);
    if (lo < 500 || lp < 500) continue;
    ratios.push_back(lp / lo);
    double po = test::PitchHz(ours, from, to), pp = test::PitchHz(peer, from, to);
    if (po > 0 && pp > 0) pitch_errors.push_back(std::abs(po - pp) / pp);
  }
  c.windows = pitch_errors.size();
  if (c.windows == 0 || ratios.empty()) return c;
  c.pitch_agree = double(std::count_if(pitch_errors.begin(), pitch_errors.end(),
                                       [](double e) { return e < 0.01; })) /
                  double(c.windows);
  std::sort(pitch_errors.begin(), pitch_errors.end());
  c.pitch_median = pitch_errors[pitch_errors.size() / 2];
  std::sort(ratios.begin(), ratios.end());
  c.level_ratio = ratios[ratios.size() / 2];
  std::vector<double> deviations;
  for (auto [lo, lp] : levels) deviations.push_back(std::abs(lo * c.level_ratio - lp) / peer_full);
  std::sort(deviations.begin(), deviations.end());
  c.level_p95 = deviations[deviations.size() * 95 / 100];
  c.end_ours = LastSound(ours);
  c.end_peer = LastSound(peer);
  return c;
}

Pcm Side(const Pcm& stereo, int side) {
  Pcm out;
  out.rate = stereo.rate;
  for (size_t i = 0; i < stereo.frames(); ++i) out.samples.push_back(stereo.samples[2 * i + side]);
  return out;
}

void Report(const std::string& peer, const Closeness& c) {
  std::printf(
      "%s: %zu windows of 10 ms; pitch within 1 %% in %.1f %% (median difference %.3f %%); "
      "level ratio %.3f, 95 %% of windows within %.1f %% of full scale; sound ends %.2f s "
      "(ours %.2f s)\n",
      peer.c_str(), c.windows, 100 * c.pitch_agree, 100 * c.pitch_median, c.level_ratio,
      100 * c.level_p95, c.end_peer, c.end_ours);
}

void ExpectClose(const Closeness& c) {
  EXPECT_GT(c.windows, 500u);
  EXPECT_GT(c.pitch_agree, 0.95);
  EXPECT_LT(c.pitch_median, 0.002);
  EXPECT_NEAR(c.level_ratio, 1.0, 0.05);  // a channel at the peers' level
  EXPECT_LT(c.level_p95, 0.08);
  EXPECT_NEAR(c.end_peer, c.end_ours, 0.12);  // row timing: the song ends on the same row
}

TEST(PeerPlayers, OpenMptRendersOurSongAlike) {
  if (!HaveTool("openmpt123")) GTEST_SKIP() << "openmpt123 is not installed";
  Scratch scratch;
  std::vector<uint8_t> song = MelodySong();
  fs::path file = scratch.File("melody.amf");
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(song.data()), std::streamsize(song.size()));
  std::string command =
      "openmpt123 --quiet --render --samplerate 44100 --filter 2 --no-float "
      "--force " +
      file.string() + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  Pcm peer = Side(test::ReadPcm(file.string() + ".wav", kRate, 2), 0);
  Pcm ours = Side(test::RenderSong(song, kRate, 2, 60), 0);
  Closeness c = Compare(ours, peer);
  Report("openmpt123", c);
  ExpectClose(c);
}

TEST(PeerPlayers, XmpRendersOurSongAlike) {
  if (!HaveTool("xmp")) GTEST_SKIP() << "xmp is not installed";
  Scratch scratch;
  std::vector<uint8_t> song = MelodySong();
  fs::path file = scratch.File("melody.amf");
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(song.data()), std::streamsize(song.size()));
  fs::path raw = scratch.File("melody.raw");
  std::string command = "xmp --norc --quiet -d file -o " + raw.string() +
                        " -f 44100 -i linear -P 100 " + file.string() + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  Pcm peer = Side(test::ReadPcm(raw, kRate, 2), 0);
  Pcm ours = Side(test::RenderSong(song, kRate, 2, 60), 0);
  Closeness c = Compare(ours, peer);
  Report("xmp", c);
  ExpectClose(c);
}

}  // namespace
}  // namespace kit
