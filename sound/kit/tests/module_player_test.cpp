// The module player judged by its sound: songs written with the kit's AMF writer are
// rendered and measured tick by tick, and the pitch and level of each tick compared with
// what the format's rules give (periods, ticks of 2.5 / tempo s, the effects' steps).
#include "sound/kit/module_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "sound/kit/amf_module.h"
#include "sound/kit/testing/amf_writer.h"
#include "sound/kit/tests/song_render.h"

namespace kit {
namespace {

using test::AmfEvent;
using test::AmfSong;
using test::Pcm;

constexpr int kRate = 44100;
constexpr double kTickFrames = kRate * 2.5 / 125;  // 882
constexpr int kWave = 16;                          // samples per cycle of the test sine
// RMS of the sine at volume 64, at the player's level of 3/8 of full scale a channel.
constexpr double kFullLevel = 100 * 256 / M_SQRT2 * 96 / 256;

double Period(int note, double base = 8363) {
  return 428 * std::exp2((60 - note) / 12.0) * 8363 / base;
}
double HzOfPeriod(double period) {
  return 8363.0 * 428 / period / kWave;
}
double VolumeOf(double level) {
  return level / kFullLevel * 64;
}

// A song of one instrument (the looping sine at base 8363 and volume 64) whose first
// column holds `events`; further columns empty. Two orders of the same pattern when asked.
AmfSong OneColumn(const std::vector<AmfEvent>& events, uint8_t version = 11) {
  AmfSong song(4, version);
  song.AddInstrument(test::SineSample(1024, kWave), 8363, 64);
  song.Order(song.AddPattern({events}));
  return song;
}

struct Expected {
  std::vector<double> periods;  // 0: silent
  std::vector<double> volumes;
};

// Tick by tick: pitch within 0.5 %, level within 1.5 volume steps.
void ExpectTicks(const Pcm& pcm, const Expected& e, const std::string& what) {
  std::vector<test::Window> ticks = test::PerTick(pcm, kTickFrames, e.volumes.size());
  for (size_t t = 0; t < e.volumes.size(); ++t) {
    EXPECT_NEAR(VolumeOf(ticks[t].level), e.volumes[t], 1.5) << what << " tick " << t;
    if (e.volumes[t] > 4 && t < e.periods.size()) {
      double hz = HzOfPeriod(e.periods[t]);
      EXPECT_NEAR(ticks[t].hz, hz, hz * 0.005) << what << " tick " << t;
    }
  }
}

std::vector<double> Repeat(double value, int count) {
  return std::vector<double>(count, value);
}
std::vector<double> Join(std::vector<double> a, const std::vector<double>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ModulePlayer, NotePitchFollowsTheBaseRate) {
  struct Case {
    int note;
    uint16_t base;
  };
  const Case cases[] = {{60, 8363},  {72, 8363},  {48, 8363},  {61, 8363},
                        {60, 22050}, {55, 11025}, {30, 44100}, {84, 4000}};
  for (const Case& c : cases) {
    AmfSong song(4, 11);
    song.AddInstrument(test::SineSample(1024, kWave), c.base, 64);
    song.Order(song.AddPattern({{{0, 0x80, 0}, {0, uint8_t(c.note), 64}}}));
    Pcm pcm = test::RenderSong(song.Bytes(), kRate, 1, 1);
    double expected = c.base * std::exp2((c.note - 60) / 12.0) / kWave;
    EXPECT_NEAR(test::PitchHz(pcm, 2000, 40000), expected, expected * 0.001)
        << c.note << " at " << c.base;
  }
}

// Tempo 125 gives 50 ticks a second, 150 gives 60; a row is `speed` ticks. Each row of
// the pattern starts a note, so row starts are where the sound begins again.
TEST(ModulePlayer, TicksLastTwoAndAHalfOverTempoAndRowsSpeedTicks) {
  struct Case {
    uint8_t tempo;
    uint8_t speed;
  };
  const Case cases[] = {{125, 6}, {150, 6}, {125, 3}, {150, 1}, {32, 2}, {255, 9}};
  for (const Case& c : cases) {
    std::vector<AmfEvent> events = {{0, 0x80, 0}, {0, 0x95, c.tempo}, {0, 0x81, c.speed}};
    for (uint8_t row = 0; row < 64; ++row) events.push_back({row, 60, 64});
    Pcm pcm = test::RenderSong(OneColumn(events).Bytes(), kRate, 1, 120);
    double row_frames = kRate * 2.5 / c.tempo * c.speed;
    EXPECT_NEAR(double(pcm.frames()), 64 * row_frames, 1024 + 1)
        << int(c.tempo) << " " << int(c.speed);

    // The player's own position, tick by tick.
    ModuleLoad load = ReadModule(OneColumn(events).Bytes(), false);
    Mixer mixer;
    ASSERT_TRUE(mixer.Open(4, {kRate, 16, 1}));
    ModulePlayer player;
    player.Play(*load.module, mixer, false);
    std::vector<int16_t> frame(1);
    size_t frames = 0;
    int last_row = 0;
    while (player.playing() && last_row < 5) {
      player.Render(frame.data(), 1);
      ++frames;
      if (player.row() != last_row) {
        last_row = player.row();
        // The row moves on after the last tick of the previous row has begun.
        EXPECT_NEAR(double(frames),
                    (last_row - 1) * row_frames + (c.speed - 1) * row_frames / c.speed + 1, 2);
      }
    }
    EXPECT_EQ(player.tempo(), c.tempo);
    EXPECT_EQ(player.speed(), c.speed);
  }
}

// Each effect over two rows of six ticks: the note 60 (period 428) at volume 64 unless
// the case says otherwise.
TEST(ModulePlayer, EffectsShapePitchAndVolumeTickByTick) {
  const double p = Period(60);
  const double sine8 = 255 * std::sin(M_PI / 4) * 4 / 128, sine16 = 255.0 * 4 / 128;
  struct Case {
    std::string what;
    std::vector<AmfEvent> events;
    Expected expected;
  };
  const std::vector<Case> cases = {
      {"82h slides +4 a tick",
       {{0, 60, 32}, {0, 0x82, 4}},
       {Repeat(p, 12), Join({32, 36, 40, 44, 48, 52}, Repeat(52, 6))}},
      {"82h 00 slides by the last value",
       {{0, 60, 64}, {0, 0x82, 0xFC}, {1, 0x82, 0}},
       {Repeat(p, 12), {64, 60, 56, 52, 48, 44, 44, 40, 36, 32, 28, 24}}},
      {"83h sets the volume",
       {{0, 60, 64}, {1, 0x83, 20}},
       {Repeat(p, 12), Join(Repeat(64, 6), Repeat(20, 6))}},
      {"91h fine slide once on the first tick, 00 repeats it",
       {{0, 60, 32}, {0, 0x91, 8}, {1, 0x91, 0}},
       {Repeat(p, 12), Join(Repeat(40, 6), Repeat(48, 6))}},
      {"84h slides the period up (pitch down)",
       {{0, 60, 64}, {0, 0x84, 8}},
       {Join({p, p + 8, p + 16, p + 24, p + 32, p + 40}, Repeat(p + 40, 6)), Repeat(64, 12)}},
      {"84h negative slides up; 80h continues up, 00h continues down",
       {{0, 60, 64}, {0, 0x84, 0xF8}, {1, 0x84, 0x80}, {2, 0x84, 0x00}},
       {{p, p - 8, p - 16, p - 24, p - 32, p - 40, p - 40, p - 48, p - 56, p - 64, p - 72, p - 80,
         p - 80, p - 72, p - 64},
        Repeat(64, 15)}},
      {"92h fine portamento once, 96h a quarter of it",
       {{0, 60, 64}, {0, 0x92, 16}, {1, 0x96, 16}},
       {Join(Repeat(p + 16, 6), Repeat(p + 20, 6)), Repeat(64, 12)}},
      {"86h slides to the note without restarting it",
       {{0, 60, 64}, {1, 72, 0xFF}, {1, 0x86, 64}},
       {Join(Repeat(p, 6), {p, p - 64, p - 128, p - 192, p / 2, p / 2}), Repeat(64, 12)}},
      {"88h arpeggio",
       {{0, 60, 64}, {0, 0x88, 0x47}},
       {{p, Period(64), Period(67), p, Period(64), Period(67), p}, Repeat(64, 7)}},
      {"89h vibrato: speed 8, depth 4 of the 64-step sine",
       {{0, 60, 64}, {0, 0x89, 0x84}},
       {{p, p, p + sine8, p + sine16, p + sine8, p, p}, Repeat(64, 7)}},
      {"87h tremor 21h: three ticks on, two off",
       {{0, 60, 64}, {0, 0x87, 0x21}, {1, 0x87, 0}},
       {Repeat(p, 12), {64, 64, 64, 0, 0, 64, 64, 64, 0, 0, 64, 64, 64}}},
      {"94h cuts after three ticks",
       {{0, 60, 64}, {0, 0x94, 3}},
       {Repeat(p, 3), Join(Repeat(64, 3), Repeat(0, 9))}},
      {"93h delays the note by two ticks",
       {{0, 60, 64}, {0, 0x93, 2}},
       {Repeat(p, 12), Join({0, 0}, Repeat(64, 10))}},
      {"note 0 with volume 0 cuts",
       {{0, 60, 64}, {1, 0, 0}},
       {Repeat(p, 6), Join(Repeat(64, 6), Repeat(0, 6))}},
      {"7Fh, 85h, 8Eh, 98h, FEh and FFh do nothing",
       {{0, 60, 64},
        {1, 0x7F, 9},
        {1, 0x85, 9},
        {1, 0x8E, 9},
        {1, 0x98, 9},
        {1, 0xFE, 9},
        {1, 0xFF, 9}},
       {Repeat(p, 12), Repeat(64, 12)}},
  };
  for (const Case& c : cases) {
    std::vector<AmfEvent> events = {{0, 0x80, 0}};
    events.insert(events.end(), c.events.begin(), c.events.end());
    Pcm pcm = test::RenderSong(OneColumn(events).Bytes(), kRate, 1, 1);
    ExpectTicks(pcm, c.expected, c.what);
  }
}

// 80h changes the volume to the instrument's own without restarting the note; 8Fh
// restarts a short sample every x ticks; 90h starts it 256 × v bytes in.
TEST(ModulePlayer, InstrumentRetriggerAndOffset) {
  AmfSong song(4, 11);
  song.AddInstrument(test::SineSample(1024, kWave), 8363, 64);
  song.AddInstrument(test::SineSample(1024, kWave / 2), 8363, 16);
  std::vector<uint8_t> blip = test::SineSample(140, kWave);  // 17 ms: under a tick
  song.AddInstrument(blip, 8363, 64, false);
  std::vector<uint8_t> two_halves = test::SineSample(2048, kWave);
  std::vector<uint8_t> quiet = test::SineSample(1024, kWave, 40);
  std::copy(quiet.begin(), quiet.end(), two_halves.begin() + 1024);
  song.AddInstrument(two_halves, 8363, 64, false);
  song.Order(song.AddPattern({{{0, 0x80, 0},
                               {0, 60, 64},
                               {1, 0x80, 1},
                               {2, 0x80, 2},
                               {2, 60, 64},
                               {2, 0x8F, 2},
                               {3, 0x80, 3},
                               {3, 60, 64},
                               {3, 0x90, 4}}}));
  Pcm pcm = test::RenderSong(song.Bytes(), kRate, 1, 1);
  std::vector<test::Window> t = test::PerTick(pcm, kTickFrames, 24);
  EXPECT_NEAR(VolumeOf(t[7].level), 16, 1.5);       // row 1: instrument 2's volume...
  EXPECT_NEAR(t[7].hz, HzOfPeriod(Period(60)), 3);  // ...on instrument 1's note
  for (int tick = 12; tick < 18; ++tick)            // row 2: the blip on ticks 0, 2, 4 only
    EXPECT_EQ(VolumeOf(t[tick].level) > 8, tick % 2 == 0) << tick;
  EXPECT_NEAR(VolumeOf(t[19].level), 64 * 0.4, 1.5);  // row 3: from the quiet half
}

TEST(ModulePlayer, SampleLoopsRunFromStartToEnd) {
  std::vector<uint8_t> data = test::SineSample(2000, kWave);
  std::vector<uint8_t> quiet = test::SineSample(1000, kWave, 50);
  std::copy(quiet.begin(), quiet.end(), data.begin() + 1000);
  struct Case {
    uint32_t loop_start, loop_end;
    double late_volume;  // a second in: the loop's part, or silence
  };
  const Case cases[] = {{1000, 2000, 32}, {0, 0, 0}, {1500, 1200, 0}, {0, 1000, 64}};
  for (const Case& c : cases) {
    AmfSong song(4, 11);
    song.AddInstrument(data, 8363, 64, false);
    song.file().instruments[0].loop_start = c.loop_start;
    song.file().instruments[0].loop_end = c.loop_end;
    song.Order(song.AddPattern({{{0, 0x80, 0}, {0, 60, 64}}}));
    Pcm pcm = test::RenderSong(song.Bytes(), kRate, 1, 2);
    EXPECT_NEAR(VolumeOf(test::Level(pcm, 44100, 50000)), c.late_volume, 1.5) << c.loop_end;
  }
}

// Order flow: 8Ch breaks to a row of the next pattern, 8Dh jumps to an order, the loop
// flag decides what follows the last order, and with the loop off a jump back ends the
// song when it reaches a row already played.
TEST(ModulePlayer, BreaksJumpsAndTheLoopFlag) {
  auto positions = [](AmfSong& song, bool loop, int ticks) {
    std::vector<std::pair<int, int>> rows;
    ModuleLoad load = ReadModule(song.Bytes(), false);
    Mixer mixer;
    mixer.Open(4, {kRate, 16, 1});
    ModulePlayer player;
    player.Play(*load.module, mixer, loop);
    for (int t = 0; t < ticks && player.playing(); ++t) {
      if (rows.empty() || rows.back() != std::make_pair(player.order(), player.row()))
        rows.emplace_back(player.order(), player.row());
      player.Tick();
    }
    return std::make_pair(rows, player.song_ended());
  };
  AmfSong song(4, 11);
  song.AddInstrument(test::SineSample(1024, kWave));
  int a = song.AddPattern({{{0, 0x81, 1}, {2, 0x8C, 10}}});
  int b = song.AddPattern({{{12, 0x8D, 3}}});
  int c = song.AddPattern({{{0, 60, 64}}});
  int d = song.AddPattern({{{1, 0x8D, 0}}});
  for (int pattern : {a, b, c, d}) song.Order(pattern);
  auto [rows, ended] = positions(song, false, 1000);
  const std::vector<std::pair<int, int>> expected = {{0, 0},  {0, 1},  {0, 2}, {1, 10},
                                                     {1, 11}, {1, 12}, {3, 0}, {3, 1}};
  EXPECT_EQ(rows, expected);
  EXPECT_TRUE(ended);  // the jump back reached order 0 row 0 again

  auto [looped, looped_ended] = positions(song, true, 400);
  EXPECT_FALSE(looped_ended);
  ASSERT_GT(looped.size(), 20u);
  EXPECT_EQ(looped[8], std::make_pair(0, 0));
  EXPECT_EQ(looped[11], std::make_pair(1, 10));

  AmfSong plain = OneColumn({{0, 0x81, 1}});
  auto [once, once_ended] = positions(plain, false, 1000);
  EXPECT_TRUE(once_ended);
  EXPECT_EQ(once.size(), 64u);
  auto [again, again_ended] = positions(plain, true, 200);
  EXPECT_FALSE(again_ended);
  EXPECT_EQ(again[64], std::make_pair(0, 0));
}

// Channel positions: signed pan positions from version 11 on, 97h pans (100 is
// surround, heard in the centre); versions 9 and 10 remap stored columns to channels
// panned left, right, right, left; versions 1 and 8 stand at -63, 63, 63, -63.
TEST(ModulePlayer, StereoFollowsTheVersionRules) {
  struct Case {
    uint8_t version;
    std::array<int8_t, 4> positions;
    int column;  // the one column that plays
    std::vector<AmfEvent> extra;
    double left, right;  // levels as volumes
  };
  const Case cases[] = {
      {11, {-64, 64, 0, 32}, 0, {}, 64, 0},
      {11, {-64, 64, 0, 32}, 1, {}, 0, 64},
      {11, {-64, 64, 0, 32}, 2, {}, 32, 32},
      {11, {-64, 64, 0, 32}, 3, {}, 16, 48},
      {11, {-64, 64, 0, 32}, 0, {{0, 0x97, 0xE0}}, 48, 16},
      {11, {-64, 64, 0, 32}, 0, {{0, 0x97, 100}}, 32, 32},
      {9, {0, 1, 3, 2}, 2, {}, 64, 0},   // column 2 plays on channel 3: left
      {10, {0, 1, 3, 2}, 3, {}, 0, 64},  // column 3 on channel 2: right
      {9, {0, 0, 3, 2}, 2, {}, 0, 64},   // no permutation: column 2 on channel 2
      {8, {0, 0, 0, 0}, 1, {}, 0.5, 63.5},
      {1, {0, 0, 0, 0}, 3, {}, 63.5, 0.5},
  };
  for (const Case& c : cases) {
    AmfSong song(4, c.version);
    std::copy(c.positions.begin(), c.positions.end(), song.file().positions.begin());
    song.AddInstrument(test::SineSample(1024, kWave));
    std::vector<std::vector<AmfEvent>> columns(4);
    columns[c.column] = {{0, 0x80, 0}, {0, 60, 64}};
    columns[c.column].insert(columns[c.column].end(), c.extra.begin(), c.extra.end());
    song.Order(song.AddPattern(columns));
    Pcm pcm = test::RenderSong(song.Bytes(), kRate, 2, 0.5);
    SCOPED_TRACE(std::to_string(c.version) + " column " + std::to_string(c.column));
    EXPECT_NEAR(VolumeOf(test::Level(pcm, 2000, 20000, 0)), c.left, 1.5);
    EXPECT_NEAR(VolumeOf(test::Level(pcm, 2000, 20000, 1)), c.right, 1.5);
  }
}

// The same song in each version's layout (59-byte instruments in 1, 8, 9; 65-byte in 10,
// 11) sounds the same; version 1's three bytes after each track are its last event.
TEST(ModulePlayer, EveryInstrumentFormSoundsTheSame) {
  std::vector<int16_t> first;
  for (uint8_t version : {1, 8, 9, 10, 11}) {
    AmfSong song(4, version);
    song.AddInstrument(test::SineSample(1024, kWave), 8363, 48);
    song.file().instruments[0].loop_start = 512;
    song.Order(song.AddPattern({{{0, 0x80, 0}, {0, 60, 0xFF}, {3, 67, 40}, {5, 0x82, 0xFE}}}));
    if (version == 1) {  // the last event moves into the extra bytes
      song.file().tracks[0].pop_back();
      song.file().v1_extra = {{5, 0x82, 0xFE}};
    }
    Pcm pcm = test::RenderSong(song.Bytes(), kRate, 1, 2);
    if (first.empty()) {
      first = pcm.samples;
      ASSERT_GT(first.size(), 40000u);
    } else {
      EXPECT_EQ(pcm.samples, first) << int(version);
    }
  }
}

// Two instruments on one sample both play it; a channel whose order entry names track 0
// is silent; a module without orders never plays.
TEST(ModulePlayer, SharedSamplesTrackZeroAndEmptySongs) {
  AmfSong song(4, 11);
  song.AddInstrument(test::SineSample(1024, kWave), 8363, 64);
  song.file().instruments.push_back(song.file().instruments[0]);
  song.file().instruments[1].base_rate = 16726;
  song.Order(song.AddPattern(
      {{{0, 0x80, 1}, {0, 60, 64}}, {{0, 0x80, 0}, {0, 72, 64}}, {{0, 0x80, 0}, {0, 60, 64}}}));
  song.file().orders[0][1] = 0;  // column 1's track is there, but the order names none
  Pcm pcm = test::RenderSong(song.Bytes(), kRate, 2, 0.5);
  EXPECT_NEAR(test::PitchHz(pcm, 2000, 20000, 0), 2 * 8363.0 / kWave, 2);  // column 0: left
  EXPECT_NEAR(VolumeOf(test::Level(pcm, 2000, 20000, 1)), 64, 1.5);        // column 2 alone: right
  EXPECT_NEAR(test::PitchHz(pcm, 2000, 20000, 1), 8363.0 / kWave, 2);

  song.file().orders.clear();
  ModuleLoad load = ReadModule(song.Bytes(), false);
  ASSERT_EQ(load.error, kModuleLoaded);
  Mixer mixer;
  mixer.Open(4, {kRate, 16, 1});
  ModulePlayer player;
  player.Play(*load.module, mixer, true);
  EXPECT_FALSE(player.playing());
  EXPECT_TRUE(player.song_ended());
}

}  // namespace
}  // namespace kit

namespace kit {
namespace {

// The controls of a player at the keyboard: pause, a jump to an order, a muted channel and
// the volume, each judged by the sound that follows.
TEST(ModulePlayer, ControlsPauseJumpMuteAndVolume) {
  AmfSong song = OneColumn({{0, 0x80, 0}, {0, 60, 64}});
  song.Order(0);
  song.Order(0);
  ModuleLoad load = ReadModule(song.Bytes(), false);
  ASSERT_EQ(load.error, kModuleLoaded);
  Mixer mixer;
  ASSERT_TRUE(mixer.Open(4, {kRate, 16, 1}));
  ModulePlayer player;
  player.Play(*load.module, mixer, false);
  const size_t ticks = 4, frames = size_t(kTickFrames) * ticks;
  auto render = [&] {
    Pcm pcm;
    pcm.samples.resize(frames);
    player.Render(pcm.samples.data(), frames);
    return test::Level(pcm, 200, frames);
  };
  const double playing = render();
  EXPECT_NEAR(VolumeOf(playing), 64, 1.5);

  // Paused: silence, and the song stands where it was; going on it sounds again.
  const int order = player.order(), row = player.row();
  player.set_paused(true);
  EXPECT_EQ(render(), 0);
  EXPECT_EQ(player.order(), order);
  EXPECT_EQ(player.row(), row);
  player.set_paused(false);
  EXPECT_NEAR(render(), playing, playing * 0.02);

  // Muted, the channel is silent; the volume scales the player's level.
  player.SetChannelMuted(0, true);
  EXPECT_LT(render(), 1);
  player.SetChannelMuted(0, false);
  player.SetVolume(32);
  EXPECT_NEAR(render(), playing / 2, playing * 0.03);
  player.SetVolume(64);

  // A jump starts the order's first row at the next tick: the note there sounds again.
  player.JumpToOrder(2);
  render();
  EXPECT_EQ(player.order(), 2);
  EXPECT_EQ(player.row(), int(ticks / 6));
  EXPECT_NEAR(render(), playing, playing * 0.02);
  player.JumpToOrder(99);  // past the end: the last order
  EXPECT_EQ(player.order(), 2);
}

// A listener's fixed position wins over the song's own and its panning effects, holds
// across Play, and kSongPanning gives the channel back to the song.
TEST(ModulePlayer, ChannelPanningFixedByTheListener) {
  // Column 1 is at -64; its pan effect (0x97) moves it to -32 (48 left, 16 right).
  AmfSong song = OneColumn({{0, 0x80, 0}, {0, 60, 64}, {0, 0x97, 0xE0}});
  ModuleLoad load = ReadModule(song.Bytes(), false);
  ASSERT_EQ(load.error, kModuleLoaded);
  Mixer mixer;
  ASSERT_TRUE(mixer.Open(4, {kRate, 16, 2}));
  ModulePlayer player;
  player.Play(*load.module, mixer, false);
  const size_t frames = size_t(kTickFrames) * 4;
  auto sides = [&] {
    Pcm pcm;
    pcm.channels = 2;
    pcm.samples.resize(frames * 2);
    player.Render(pcm.samples.data(), frames);
    return std::pair{VolumeOf(test::Level(pcm, 200, frames, 0)),
                     VolumeOf(test::Level(pcm, 200, frames, 1))};
  };
  struct Step {
    int pan;
    double left, right;
  };
  for (const Step& step : {Step{64, 0, 64}, Step{0, 32, 32}, Step{-200, 64, 0},
                           Step{ModulePlayer::kSongPanning, 48, 16}}) {
    player.SetChannelPanning(0, step.pan);
    sides();  // the ramp to the new gains
    const auto [left, right] = sides();
    EXPECT_NEAR(left, step.left, 1.5) << step.pan;
    EXPECT_NEAR(right, step.right, 1.5) << step.pan;
  }
  player.SetChannelPanning(0, 64);
  player.Play(*load.module, mixer, false);
  EXPECT_EQ(player.channel_panning(0), 64);
  EXPECT_NEAR(sides().first, 0, 1.5);
}

}  // namespace
}  // namespace kit
