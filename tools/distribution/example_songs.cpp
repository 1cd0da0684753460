#include "tools/distribution/example_songs.h"

#include <algorithm>
#include <cmath>

#include "sound/kit/testing/amf_writer.h"
#include "tools/distribution/example_sounds.h"

namespace examples {

namespace {

using kit::test::AmfEvent;
using kit::test::AmfSong;

constexpr int kRows = 64;  // rows of a pattern
constexpr double kMiddleC = 261.63;
constexpr uint8_t kInstrument = 0x80, kVibrato = 0x89, kArpeggio = 0x88, kTempo = 0x95;

// A note of a part: a pitch (60 is middle C, 0 a rest) held for some rows.
struct Note {
  int pitch;
  int rows;
};

// The events of a song laid out on one long row line, cut into patterns at the end.
class Score {
 public:
  Score(int channels, int patterns)
      : columns_(static_cast<size_t>(patterns),
                 std::vector<std::vector<AmfEvent>>(static_cast<size_t>(channels))) {}

  void Add(int channel, int row, uint8_t command, uint8_t value) {
    const size_t pattern = static_cast<size_t>(row / kRows);
    if (pattern >= columns_.size()) return;
    columns_[pattern][static_cast<size_t>(channel)].push_back(
        {static_cast<uint8_t>(row % kRows), command, value});
  }

  // Plays the notes one after another from `row` with an instrument (1 …) at a volume;
  // gives the row after the last note.
  int Play(int channel, int row, const std::vector<Note>& notes, int instrument, uint8_t volume,
           int transpose = 0) {
    for (const Note& n : notes) {
      if (n.pitch == 0) {
        Add(channel, row, 0, 0);  // a rest cuts the note before it
      } else {
        Add(channel, row, kInstrument, static_cast<uint8_t>(instrument - 1));
        Add(channel, row, static_cast<uint8_t>(n.pitch + transpose), volume);
      }
      row += n.rows;
    }
    return row;
  }

  // An effect on every row of [from, to).
  void Hold(int channel, int from, int to, uint8_t command, uint8_t value) {
    for (int row = from; row < to; ++row) Add(channel, row, command, value);
  }

  std::vector<uint8_t> Finish(AmfSong& song) {
    for (auto& pattern : columns_) {
      for (auto& column : pattern) {
        std::stable_sort(column.begin(), column.end(),
                         [](const AmfEvent& a, const AmfEvent& b) { return a.row < b.row; });
      }
      song.Order(song.AddPattern(pattern));
    }
    return song.Bytes();
  }

 private:
  std::vector<std::vector<std::vector<AmfEvent>>> columns_;  // pattern, channel, events
};

// An instrument's sample sounds middle C at the sample rate, so note 60 plays it as made.
int AddOneShot(AmfSong& song, const std::string& name, std::vector<uint8_t> sample,
               uint8_t volume = 64) {
  const int number = song.AddInstrument(std::move(sample), kRate, volume, false);
  song.file().instruments.back().name = name;
  return number;
}

// A steady tone at middle C whose loop holds a whole number of cycles: 24 cycles in 1011
// samples is 0.03 % above the pitch, and the loop joins without a click.
int AddLoopedTone(AmfSong& song, const std::string& name, const std::vector<double>& harmonics,
                  uint8_t volume) {
  constexpr int kLength = 1011, kCycles = 24;
  std::vector<uint8_t> sample;
  for (int i = 0; i < kLength; ++i) {
    const double phase = 2 * kPi * kCycles * i / kLength;
    double v = 0;
    for (size_t n = 0; n < harmonics.size(); ++n) v += harmonics[n] * std::sin(phase * (n + 1));
    sample.push_back(static_cast<uint8_t>(std::lround(128 + std::clamp(v, -1.0, 1.0) * 120)));
  }
  const int number = song.AddInstrument(std::move(sample), kRate, volume, true);
  song.file().instruments.back().name = name;
  return number;
}

std::vector<Note> Twice(const std::vector<Note>& bar) {
  std::vector<Note> both = bar;
  both.insert(both.end(), bar.begin(), bar.end());
  return both;
}

std::vector<Note> Join(std::initializer_list<std::vector<Note>> parts) {
  std::vector<Note> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The old round for four voices: each enters two bars after the one before and sings the
// tune twice.
std::vector<uint8_t> Jacques() {
  AmfSong song(4, 11);
  song.file().name = "Frere Jacques, a round";
  const int8_t pans[] = {-40, 40, -16, 16};
  std::copy(std::begin(pans), std::end(pans), song.file().positions.begin());
  const int harp = AddOneShot(song, "harp (plucked string)", Pluck(kMiddleC, 1.2));
  const int marimba =
      AddOneShot(song, "marimba", Render(Harmonics(kMiddleC, {1, 0, 0, 0.3}, 5), 0.8));
  const int piano =
      AddOneShot(song, "piano", Render(Harmonics(kMiddleC, {1, 0.5, 0.25, 0.12}, 2.5), 1.5));
  const std::vector<Note> tune =
      Join({Twice({{60, 4}, {62, 4}, {64, 4}, {60, 4}}), Twice({{64, 4}, {65, 4}, {67, 8}}),
            Twice({{67, 2}, {69, 2}, {67, 2}, {65, 2}, {64, 4}, {60, 4}}),
            Twice({{60, 4}, {55, 4}, {60, 8}})});
  Score score(4, 6);
  const int voices[][2] = {{harp, 0}, {marimba, 0}, {piano, 0}, {harp, -12}};
  for (int v = 0; v < 4; ++v) {
    score.Play(v, 32 * v, Twice(tune), voices[v][0], 48, voices[v][1]);
  }
  return score.Finish(song);
}

// The hymn's tune over a bass and arpeggiated chords, four lines of four bars.
std::vector<uint8_t> Ode() {
  AmfSong song(3, 11);
  song.file().name = "Ode to Joy";
  const int8_t pans[] = {0, -32, 32};
  std::copy(std::begin(pans), std::end(pans), song.file().positions.begin());
  const int piano =
      AddOneShot(song, "piano", Render(Harmonics(kMiddleC, {1, 0.5, 0.25, 0.12}, 2.0), 1.5));
  const int bass = AddOneShot(song, "bass (plucked string)", Pluck(kMiddleC, 1.0));
  const int organ = AddLoopedTone(song, "organ", {0.6, 0.3, 0.2}, 40);

  const std::vector<Note> line_a = {{64, 4}, {64, 4}, {65, 4}, {67, 4}, {67, 4}, {65, 4},
                                    {64, 4}, {62, 4}, {60, 4}, {60, 4}, {62, 4}, {64, 4}};
  const std::vector<Note> end_1 = {{64, 6}, {62, 2}, {62, 8}};
  const std::vector<Note> end_2 = {{62, 6}, {60, 2}, {60, 8}};
  const std::vector<Note> line_c = {{62, 4}, {62, 4}, {64, 4}, {60, 4}, {62, 4}, {64, 2},
                                    {65, 2}, {64, 4}, {60, 4}, {62, 4}, {64, 2}, {65, 2},
                                    {64, 4}, {62, 4}, {60, 4}, {62, 4}, {55, 8}};
  const std::vector<Note> tune = Join({line_a, end_1, line_a, end_2, line_c, line_a, end_2});

  // One chord a bar, C major or G major.
  const char chords[] =
      "CGCG"
      "CGCC"
      "GCGG"
      "CGCC";
  Score score(3, 4);
  score.Add(0, 0, kTempo, 110);
  score.Play(0, 0, tune, piano, 56);
  for (int bar = 0; bar < 16; ++bar) {
    const bool c_major = chords[bar] == 'C';
    const int root = c_major ? 48 : 43;
    const int row = bar * 16;
    score.Play(1, row, {{root, 8}, {root + 7, 8}}, bass, 52);
    score.Play(2, row, {{root + 12, 16}}, organ, 24);
    score.Hold(2, row, row + 16, kArpeggio, 0x47);  // the major triad
  }
  return score.Finish(song);
}

// A groove of our own in A minor: drums, a bass line, chords and a tune with vibrato.
std::vector<uint8_t> Groove() {
  AmfSong song(4, 11);
  song.file().name = "Sonaxis groove";
  const int8_t pans[] = {0, 24, -24, 40};
  std::copy(std::begin(pans), std::end(pans), song.file().positions.begin());
  const int kick = AddOneShot(
      song, "kick drum",
      Render(
          [](double t) {
            return std::sin(2 * kPi * (50 * t + 60 * (1 - Decay(t, 25)) / 25)) * Decay(t, 8);
          },
          0.4));
  const int snare =
      AddOneShot(song, "snare drum",
                 Render(
                     [](double t) {
                       return (0.7 * Noise() + 0.4 * std::sin(2 * kPi * 180 * t)) * Decay(t, 18);
                     },
                     0.3));
  const int hat = AddOneShot(
      song, "hi-hat", Render([](double t) { return Noise() * Decay(t, 40) * 0.7; }, 0.15), 40);
  const int bass = AddOneShot(song, "bass (plucked string)", Pluck(kMiddleC, 0.8));
  const int lead = AddLoopedTone(song, "lead (square-ish)", {0.7, 0, 0.23, 0, 0.14}, 36);

  const int roots[] = {45, 41, 48, 43};               // Am F C G
  const uint8_t triads[] = {0x37, 0x47, 0x47, 0x47};  // minor, then major
  const std::vector<Note> tune = {{76, 8}, {74, 4}, {72, 4}, {69, 12}, {72, 4},
                                  {67, 8}, {69, 4}, {72, 4}, {71, 8},  {74, 8}};
  Score score(4, 4);
  for (int pattern = 0; pattern < 4; ++pattern) {
    const int start = pattern * kRows;
    for (int bar = 0; bar < 4; ++bar) {
      const int row = start + bar * 16;
      for (int at : {0, 8, 10}) score.Play(0, row + at, {{60, 1}}, kick, 64);
      for (int at = 0; at < 16; at += 2) {
        const bool snare_beat = at == 4 || at == 12;
        score.Play(1, row + at, {{60, 1}}, snare_beat ? snare : hat, snare_beat ? 56 : 32);
      }
      const int r = roots[bar];
      score.Play(2, row, {{r, 3}, {0, 1}, {r, 2}, {r + 12, 2}, {r, 4}, {r + 10, 2}, {r + 12, 2}},
                 bass, 56);
      if (pattern % 2 == 0) {
        score.Play(3, row, {{r + 24, 16}}, lead, 20);
        score.Hold(3, row, row + 16, kArpeggio, triads[bar]);
      }
    }
    if (pattern % 2 == 1) {
      int row = start;
      for (const Note& n : tune) {
        score.Play(3, row, {n}, lead, 40);
        if (n.rows >= 8) score.Hold(3, row + 2, row + n.rows, kVibrato, 0x43);
        row += n.rows;
      }
    }
  }
  return score.Finish(song);
}

}  // namespace

std::vector<ExampleFile> Songs() {
  return {{"jacques.amf", Jacques()}, {"ode.amf", Ode()}, {"groove.amf", Groove()}};
}

}  // namespace examples
