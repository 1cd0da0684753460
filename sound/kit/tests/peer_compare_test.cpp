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

#include "sound/kit/testing/amf_writer.h"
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
  // A directory of its own (the peers' tests run side by side in separate processes).
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "snx-kit-peers-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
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

// The effects that change a note's sound within its row: tremor, retrigger, sample
// offset, note delay and cut, fine and extra-fine slides, tone portamento with volume
// slide, arpeggio, panning, and a note cut by note 0. Where the peers part ways the song
// leaves the effect out for the one that differs from us: openmpt123 slides as far for
// 96h as for 92h (we and xmp a quarter); xmp plays no tremor and pans a channel at +32
// a third to the left (we and openmpt123 a quarter).
struct EffectsLeftOut {
  bool tremor = false;
  bool extra_fine = false;
  bool panning = false;
};

std::vector<uint8_t> EffectsSong(EffectsLeftOut out) {
  AmfSong song(4, 11);
  song.AddInstrument(test::SineSample(4096, 32, 100), 8363, 64);
  std::vector<uint8_t> halves = test::SineSample(4096, 32, 100);
  std::vector<uint8_t> quiet = test::SineSample(2048, 32, 40);
  std::copy(quiet.begin(), quiet.end(), halves.begin() + 2048);
  song.AddInstrument(halves, 8363, 64, false);
  song.AddInstrument(test::SineSample(300, 32, 100), 8363, 64, false);
  std::vector<AmfEvent> a = {
      {0, 0x80, 0},  {0, 60, 64},      {8, 60, 64},   {16, 0x80, 2},    {16, 60, 64}, {16, 0x8F, 2},
      {24, 0x80, 1}, {24, 60, 64},     {24, 0x90, 8}, {32, 0x80, 0},    {32, 60, 64}, {32, 0x93, 3},
      {36, 62, 64},  {36, 0x94, 2},    {40, 64, 64},  {44, 65, 64},     {48, 67, 32}, {48, 0x91, 8},
      {52, 69, 64},  {52, 0x8A, 0xFE}, {56, 72, 64},  {56, 0x88, 0x0C}, {60, 0, 0}};
  if (!out.tremor) {
    a.push_back({0, 0x87, 0x21});
    a.push_back({8, 0x87, 0x13});
  }
  if (!out.panning) a.push_back({40, 0x97, 0x20});
  if (!out.extra_fine) a.push_back({44, 0x96, 0x08});
  std::stable_sort(a.begin(), a.end(),
                   [](const AmfEvent& x, const AmfEvent& y) { return x.row < y.row; });
  song.Order(song.AddPattern({a}));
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

// The peer's render of `song` at 44.1 kHz with linear interpolation, left side.
Pcm RenderPeer(const std::string& peer, const std::vector<uint8_t>& song) {
  Scratch scratch;
  fs::path file = scratch.File("song.amf");
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(song.data()), std::streamsize(song.size()));
  fs::path out = scratch.File("song.raw");
  std::string command =
      peer == "openmpt123"
          ? "openmpt123 --quiet --render --samplerate 44100 --filter 2 --no-float --force " +
                file.string() + " >/dev/null 2>&1 && mv " + file.string() + ".wav " + out.string()
          : "xmp --norc --quiet -d file -o " + out.string() + " -f 44100 -i linear -P 100 " +
                file.string() + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return {};
  return Side(test::ReadPcm(out, kRate, 2), 0);
}

void CompareWithPeer(const std::string& peer, EffectsLeftOut left_out) {
  if (!HaveTool(peer)) GTEST_SKIP() << peer << " is not installed";
  const struct {
    const char* name;
    std::vector<uint8_t> song;
  } songs[] = {{"melody", MelodySong()}, {"effects", EffectsSong(left_out)}};
  for (const auto& s : songs) {
    SCOPED_TRACE(s.name);
    Pcm theirs = RenderPeer(peer, s.song);
    ASSERT_GT(theirs.frames(), 0u);
    Closeness c = Compare(Side(test::RenderSong(s.song, kRate, 2, 60), 0), theirs);
    Report(peer + " " + s.name, c);
    ExpectClose(c);
  }
}

TEST(PeerPlayers, OpenMptRendersOurSongsAlike) {
  CompareWithPeer("openmpt123", {.extra_fine = true});
}

TEST(PeerPlayers, XmpRendersOurSongsAlike) {
  CompareWithPeer("xmp", {.tremor = true, .panning = true});
}

}  // namespace
}  // namespace kit
