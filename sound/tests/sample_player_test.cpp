// The sample player: the piano's rates and keys as tables, the refusals before and after
// the file is opened, the player screen, and notes played through the virtual Sound
// Blaster, Pro and 16 heard at the pitch their key asks while the key is marked.
#include "sound/sample_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "sound/kit/kit.h"
#include "sound/output_devices.h"
#include "sound/tests/wave_writer.h"
#include "toolkit/input.h"
#include "toolkit/toolkit.h"

namespace sound {
namespace {

// Value Play() gives back when the scripted keys run out with the player still on screen. Tests
// whose script has no Esc expect it, then read the screen and the sound as the run left them.
constexpr int kScriptExhausted = 250;

// --- the piano's keys -------------------------------------------------------------------

TEST(PianoRates, EveryNoteKeyAtEveryOctaveFactor) {
  // An octave factor divides the base rate of 8800 Hz: 16 gives the lowest octave (Q at 550) and
  // 0.25 the highest (Q at 35200).
  const double factors[] = {16, 8, 4, 2, 1, 0.5, 0.25};
  struct Row {
    char key;
    uint32_t rates[7];
  };
  // The keys climb by semitones, digits being the black keys. Rates are cut, not rounded: '2' at
  // factor 16 is 8800 x 2^(1/12) / 16 = 582.7, expected as 582.
  const Row rows[] = {
      {'Q', {550, 1100, 2200, 4400, 8800, 17600, 35200}},
      {'2', {582, 1165, 2330, 4661, 9323, 18646, 37293}},
      {'W', {617, 1234, 2469, 4938, 9877, 19755, 39510}},
      {'3', {654, 1308, 2616, 5232, 10465, 20930, 41860}},
      {'E', {692, 1385, 2771, 5543, 11087, 22174, 44349}},
      {'R', {734, 1468, 2936, 5873, 11746, 23493, 46986}},
      {'5', {777, 1555, 3111, 6222, 12445, 24890, 49780}},
      {'T', {824, 1648, 3296, 6592, 13185, 26370, 52740}},
      {'6', {873, 1746, 3492, 6984, 13969, 27938, 55876}},
      {'Y', {924, 1849, 3699, 7399, 14799, 29599, 59199}},
      {'7', {979, 1959, 3919, 7839, 15679, 31359, 62719}},
      {'U', {1038, 2076, 4153, 8306, 16612, 33224, 66448}},
      {'I', {1100, 2200, 4400, 8800, 17600, 35200, 70400}},  // 17600 fixed, not 8800 x s^12
  };
  for (const Row& row : rows) {
    for (int f = 0; f < 7; ++f) {
      EXPECT_EQ(NoteKeyRate(row.key, factors[f]), row.rates[f]) << row.key << " / " << factors[f];
    }
  }
  // A key that is no note yields 0, which cannot be mistaken for a rate because the lowest one in
  // the table is 550.
  EXPECT_EQ(NoteKeyRate('A', 1), 0u);
}

uint16_t Char(char c) {
  // Going through uint8_t keeps a char above 127 from being sign-extended into a large 16-bit key
  // code.
  return static_cast<uint8_t>(c);
}

TEST(PianoKeys, RateLimitsOctavesVolumeAndNotes) {
  // Keys without a character are coded as 300 plus their scan code, which keeps them clear of the
  // character codes 0 to 255.
  constexpr uint16_t kCtrlLeft = 300 + 0x73, kCtrlRight = 300 + 0x74, kF4 = 300 + 0x3E;
  struct Case {
    const char* name;
    // In order: note rate, note volume, octave factor. The keys of a case act on this one state in
    // turn, so later keys see what earlier ones changed.
    PianoState start;
    std::vector<uint16_t> keys;
    uint16_t rate;
    uint8_t volume;
    double factor;
    bool play;  // the last key's
    char note_key;
  };
  // The rate limits are tested before the step, not after it, so one step may overshoot: 501 - 100
  // gives 401 and 59999 + 100 gives 60099, but at 500 or 60000 and beyond nothing moves. A
  // function key only sets the factor for later notes. A note whose rate does not fit 16 bits
  // still plays, at the rate already set: after F10, '7' sets 62719, and 'u', which would need
  // 66448, is reported as the note while the rate stays 62719.
  const Case cases[] = {
      {"505 - 10, then Left does nothing",
       {505, 64, 1},
       {toolkit::kKeyLeft, toolkit::kKeyLeft},
       495,
       64,
       1,
       false,
       0},
      {"Ctrl-Left from 501", {501, 64, 1}, {kCtrlLeft, kCtrlLeft}, 401, 64, 1, false, 0},
      {"Left at 500", {500, 64, 1}, {toolkit::kKeyLeft, kCtrlLeft}, 500, 64, 1, false, 0},
      {"Right up to 60000",
       {59995, 64, 1},
       {toolkit::kKeyRight, toolkit::kKeyRight},
       60005,
       64,
       1,
       false,
       0},
      {"Ctrl-Right at 60000",
       {60000, 64, 1},
       {kCtrlRight, toolkit::kKeyRight},
       60000,
       64,
       1,
       false,
       0},
      {"Ctrl-Right below 60000", {59999, 64, 1}, {kCtrlRight}, 60099, 64, 1, false, 0},
      {"F10 Q", {8800, 64, 1}, {toolkit::kKeyF10, Char('q')}, 35200, 64, 0.25, true, 'Q'},
      {"F10 7", {8800, 64, 1}, {toolkit::kKeyF10, Char('7')}, 62719, 64, 0.25, true, '7'},
      {"F10 U replays",
       {8800, 64, 1},
       {toolkit::kKeyF10, Char('7'), Char('u')},
       62719,
       64,
       0.25,
       true,
       'U'},
      {"F10 I replays",
       {8800, 64, 1},
       {toolkit::kKeyF10, Char('Q'), Char('I')},
       35200,
       64,
       0.25,
       true,
       'I'},
      {"F9 I", {8800, 64, 1}, {toolkit::kKeyF10 - 1, Char('I')}, 35200, 64, 0.5, true, 'I'},
      {"F4 E", {8800, 64, 1}, {kF4, Char('e')}, 692, 64, 16, true, 'E'},
      {"F1 plays nothing, keeps the factor",
       {8800, 64, 2},
       {toolkit::kKeyF1},
       8800,
       64,
       2,
       false,
       0},
      {"+ stops at 64", {8800, 63, 1}, {Char('+'), Char('+')}, 8800, 64, 1, false, 0},
      {"- stops at 0", {8800, 1, 1}, {Char('-'), Char('-')}, 8800, 0, 1, false, 0},
      {"Space replays", {1234, 64, 1}, {Char(' ')}, 1234, 64, 1, true, 0},
      {"other keys play nothing", {1234, 64, 1}, {Char('Z'), Char('1')}, 1234, 64, 1, false, 0},
  };
  for (const Case& c : cases) {
    PianoState state = c.start;
    PianoAction action;
    // Each key overwrites the action, so the checks below see only the last key's, while the state
    // gathers the effect of all of them.
    for (uint16_t key : c.keys) action = ApplyPianoKey(state, key);
    EXPECT_EQ(state.note_rate, c.rate) << c.name;
    EXPECT_EQ(state.note_volume, c.volume) << c.name;
    EXPECT_EQ(state.octave_factor, c.factor) << c.name;
    EXPECT_EQ(action.play, c.play) << c.name;
    EXPECT_EQ(action.note_key, c.note_key) << c.name;
    EXPECT_FALSE(action.convert) << c.name;
  }
  // 'c' is the one key here that asks for a conversion. It also asks to play and leaves the rate
  // alone; the table above requires convert to be false throughout.
  PianoState state{1000, 64, 1};
  const PianoAction convert = ApplyPianoKey(state, Char('c'));
  EXPECT_TRUE(convert.play && convert.convert);
  EXPECT_EQ(state.note_rate, 1000);
}

TEST(SampleCardType, DeviceNames) {
  struct Case {
    const char* device;
    uint8_t type;
  };
  // The plain "SoundBlaster" has to match whole, or "SoundBlaster 16" and "Covox+SoundBlaster"
  // would pass as type 1. The Pro name is found anywhere in the text, as in "My SoundBlaster Pro
  // II". 255 means no card the player can use, the names it refuses with 200.
  for (const Case& c :
       {Case{"SoundBlaster", 1}, Case{"SoundBlaster Pro", 2}, Case{"SoundBlaster ASP 16", 6},
        Case{"My SoundBlaster Pro II", 2}, Case{"Pro Audio Spectrum Plus", 4},
        Case{"Pro Audio Spectrum 16", 5}, Case{"Aria Sound Card", 8}, Case{"SoundBlaster 16", 255},
        Case{"PC Speaker", 255}, Case{"Covox+SoundBlaster", 255}, Case{"", 255}}) {
    EXPECT_EQ(SampleCardType(c.device), c.type) << c.device;
  }
}

// --- runs on the virtual PC ----------------------------------------------------------------

std::vector<std::string> EnglishLines(int32_t first, int count) {
  // Opened in binary so that the bytes arrive unchanged on every host; the carriage return before
  // each line feed is then removed by hand below.
  std::ifstream in(std::filesystem::path(SNX_TEST_RUN_DIR) / "SNXMESG.OVL", std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  for (int32_t n = 1; std::getline(in, line) && n < first + count; ++n) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (n >= first) lines.push_back(line);
  }
  return lines;
}

// A signed 8-bit sine of `period` samples, `count` samples long.
std::string Sine(int period, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    // The peak of 100 stays inside the signed 8-bit range. With period 20, sample 5 is 100 and
    // sample 15 is -100.
    s += static_cast<char>(std::lround(100 * std::sin(2 * std::numbers::pi * i / period)));
  }
  return s;
}

// One player session on its own virtual PC. The constructor prepares the drive, the keys and the
// request, Play() runs the program once, and the members are read afterwards.
struct PlayerRun {
  PlayerRun(std::string_view profile, std::string device, std::string name, std::string bytes,
            const std::string& keys)
      : run(profile) {
    harness::TempDrive& c = run.AddDrive('C');
    // Empty contents still create a file, unless the name is MISSING.RAW. That keeps an empty file
    // and an absent one apart as test cases.
    if (!bytes.empty() || name != "MISSING.RAW") c.dir.WriteFile(name, bytes);
    EXPECT_TRUE(run.SetKeys(keys)) << run.setup_error();
    request.file_name = "C:\\" + name;
    // The extension alone decides whether the player is told to read a WAVE header, whatever the
    // bytes are.
    request.wave = name.ends_with(".WAV");
    request.device = std::move(device);
    // The mixing rate and the device index are shown on the player screen, where
    // DrawsThePlayerScreen looks for "22000" and "#7:". The notes' pitch does not follow this
    // rate.
    request.mix_rate_hz = 22000;
    request.device_index = 7;
    request.read_lines = EnglishLines;
  }
  int Play() {
    // The lambda itself can only return 0, so another value means the program stopped inside
    // PlaySampleFile. In that case the two assignments after it may not have happened, and result
    // and timer_open_after keep their starting values.
    return run.Run([&] {
      toolkit::InitToolkit();
      OutputDeviceState& list = DeviceList();
      // Base 220h, IRQ 5 and DMA 1 are the settings in the card profiles the note tests use, so
      // the player looks for the card where the machine has it.
      list.sb_port = 0x220;
      list.sb_irq = 5;
      list.sb_dma = 1;
      result = PlaySampleFile(request);
      // Read inside the run, straight after the player returns, so it tells whether the player
      // itself closed the timer.
      timer_open_after = kit::KitTimerOpen();
      return 0;
    });
  }
  // Columns count from 1 as on the screen, string positions from 0. A cell is one byte, so
  // characters such as C9h can be compared directly.
  std::string Cell(int col, int row) { return run.Chars(row).substr(col - 1, 1); }
  int Attr(int col, int row) { return run.Screen().Attr(col, row); }

  harness::TestRun run;
  SamplePlayerRequest request;
  // Starts at a value no test expects, as does timer_open_after below, so a run that never reaches
  // the assignments cannot pass for a good one.
  int result = -1;
  bool timer_open_after = true;
};

TEST(SamplePlayer, RefusesBeforeAndAfterOpeningTheFile) {
  const std::string tone = Sine(20, 2000);
  struct Case {
    const char* name;
    const char* profile;
    const char* device;
    std::string file_name;
    std::string bytes;
    int result;
    // Whether any port from 220h to 22Fh was used. A device refused by name is turned away before
    // the hardware is approached; the other refusals come after it.
    bool card_touched;
  };
  // Sixteen bits are refused before stereo, so a file with both gives 202, not 201. The sizes
  // exceed the memory left to them: 700000 bytes against at most 640 KB (655360) of conventional
  // memory when XMS and EMS are off, and 300000 against 256 KB (262144) of XMS.
  const Case cases[] = {
      // The file is missing: opening it would end the program with an I/O error.
      {"PC Speaker", "", "PC Speaker", "MISSING.RAW", "", 200, false},
      {"Covox+SoundBlaster", "", "Covox+SoundBlaster", "MISSING.RAW", "", 200, false},
      {"stereo 16-bit", "", "SoundBlaster ASP 16", "STEREO.WAV",
       test::Riff(test::FormatChunk(2, 22050, 16) + test::Chunk("data", tone)), 202, true},
      {"stereo 8-bit", "", "SoundBlaster Pro", "STEREO.WAV",
       test::Riff(test::FormatChunk(2, 22050, 8) + test::Chunk("data", tone)), 201, true},
      {"too large for the heap", "xms_kb=0;ems_kb=0", "SoundBlaster", "BIG.RAW",
       std::string(700000, '\0'), 203, true},
      {"too large for XMS", "xms_kb=256", "SoundBlaster", "BIG.WAV",
       test::MonoWave(std::string(300000, '\0'), 8000), 203, true},
  };
  for (const Case& c : cases) {
    PlayerRun p(c.profile, c.device, c.file_name, c.bytes, "Esc");
    // Recording has to start before Play(), because the port list is examined only after the run
    // is over.
    p.run.RecordPorts();
    EXPECT_EQ(p.Play(), 0) << c.name << ": " << p.run.errors();
    EXPECT_EQ(p.result, c.result) << c.name;
    EXPECT_FALSE(p.timer_open_after) << c.name;
    bool touched = false;
    for (const auto& access : p.run.ports()) touched |= access.port >= 0x220 && access.port < 0x230;
    EXPECT_EQ(touched, c.card_touched) << c.name;
    // Row 19 must not show the loading message: every one of these refusals comes before loading
    // is announced.
    EXPECT_EQ(p.run.Chars(19).find("Loading"), std::string::npos) << c.name;
  }
}

// A file that cannot be opened stops the program with the DOS error once the kit is open;
// the kit's exit procedure gives the timer back.
TEST(SamplePlayer, AMissingFileStopsWithTheKitClosed) {
  PlayerRun p("", "SoundBlaster", "MISSING.RAW", "", "Esc");
  // Interrupt 8 is the PC's timer tick. Its vector is noted before the run because the program
  // stops inside the player, where timer_open_after would never be set; comparing vectors is the
  // way to see that the timer was given back.
  const platform::FarPtr timer = p.run.machine().GetVector(0x08);
  EXPECT_EQ(p.Play(), 2);
  EXPECT_EQ(p.run.machine().GetVector(0x08), timer);
}

TEST(SamplePlayer, DrawsThePlayerScreen) {
  // Four minus keys take the volume from 64 to 60, then the rate goes up 100 and down 10. The
  // final wait leaves the player on screen until the script runs out.
  PlayerRun p("", "SoundBlaster", "TONE.RAW", Sine(20, 4000), "\"----\" Ctrl-Right Left wait:100");
  EXPECT_EQ(p.Play(), kScriptExhausted);
  EXPECT_NE(p.run.Text(1).find("Sonaxis (TONE.RAW)"), std::string::npos);
  EXPECT_EQ(p.Cell(1, 2), "\xC9");
  EXPECT_EQ(p.Attr(1, 2), 0x2F);
  EXPECT_EQ(p.Cell(80, 9), "\xBB");
  EXPECT_EQ(p.Attr(1, 9), 0x4F);
  EXPECT_EQ(p.Cell(1, 24), "\xC8");
  // substr counts from 0, so position 2 is screen column 3, the same cell whose colour is checked
  // next.
  EXPECT_EQ(p.run.Chars(3).substr(2, 12), "Sample Name:");
  EXPECT_EQ(p.Attr(3, 3), 0x2F);
  struct Value {
    int col, row;
    const char* text;
    int attr;
  };
  // Percentages are cut, not rounded: 60 of 64 is 93.75 and shows as "093". The name appears
  // without its extension, and a blank at the end of a text is checked as a cell of its own.
  const Value values[] = {
      {16, 3, "TONE ", 0x24},
      {16, 4, "8890 ", 0x21},  // 8800 + 100 - 10
      {16, 5, "Raw Sample File", 0x20},
      {16, 6, "#7:SoundBlaster", 0x2B},
      {71, 3, "22000", 0x28},
      {71, 6, "ON ", 0x21},
      {71, 7, "OFF ", 0x20},
      // Volume 60: 20 cells lit, one dim, 93 %.
      {16, 7, "\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB",
       0x2E},
      {36, 7, "\xDB", 0x27},
      {38, 7, "093", 0x2E},
  };
  for (const Value& v : values) {
    const std::string text = v.text;
    EXPECT_EQ(p.run.Chars(v.row).substr(v.col - 1, text.size()), text) << v.col << "," << v.row;
    EXPECT_EQ(p.Attr(v.col, v.row), v.attr) << v.col << "," << v.row;
  }
  // The piano box and the first octave's keys.
  EXPECT_EQ(p.Cell(2, 11) + p.Cell(79, 11) + p.Cell(2, 17) + p.Cell(79, 17), "\xC9\xBB\xC8\xBC");
  // The 76 cells are columns 3 to 78, exactly what lies between the corners at 2 and 79.
  EXPECT_EQ(p.run.Chars(11).substr(2, 76), std::string(76, '\xCD'));
  EXPECT_EQ(p.Attr(2, 14), 0x4F);
  EXPECT_EQ(p.run.Chars(12).substr(2, 19),
            "\xDE\xDB\x20\xDE\xDB\x20\xDE\xDB\xDE\xDB\x20\xDE\xDB\x20\xDE\xDB\x20\xDE\xDB");
  // Columns 60 to 78, the right-hand end of the keyboard inside the box.
  EXPECT_EQ(p.run.Chars(16).substr(59, 19),
            "\xDE\xDB\xDD\xDB\xDB\xDD\xDB\xDB\xDE\xDB\xDD\xDB\xDB\xDD\xDB\xDB\xDD\xDB\xDB");
  EXPECT_EQ(p.Attr(3, 12), 0x0F);

  // The lower window reaches the row above the last on any screen.
  PlayerRun tall("rows=50", "SoundBlaster", "TONE.RAW", Sine(20, 4000), "wait:100");
  // With 50 rows the lower corners move to row 49, where the default screen has them in row 24.
  EXPECT_EQ(tall.Play(), kScriptExhausted);
  EXPECT_EQ(tall.Cell(1, 49) + tall.Cell(80, 49), "\xC8\xBC");
}

// The strongest frequency of the left channel between lo and hi Hz, on a grid of 0.05 %.
double PeakHz(const std::vector<int16_t>& stereo, double lo, double hi) {
  const double rate = platform::kAudioRateHz;
  double best = 0, best_hz = 0;
  // Multiplying keeps the step a fixed share of the frequency, so the precision is the same for
  // low and high notes.
  for (double f = lo; f < hi; f *= 1.0005) {
    const double w = 2 * std::numbers::pi * f / rate;
    // The Goertzel filter: a two-term recurrence over the samples yields the power at one
    // frequency without a full transform. The whole recording is run through it again for each
    // frequency on the grid.
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    // Samples are left and right in turn, so a step of 2 reads the left channel only.
    for (size_t i = 0; i < stereo.size(); i += 2) {
      const double s0 = stereo[i] + coeff * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    // Silence has power 0, which is never greater than best, so the function then returns 0 Hz and
    // the pitch check fails.
    if (power > best) {
      best = power;
      best_hz = f;
    }
  }
  return best_hz;
}

// A sine of period 20 samples sounds at rate / 20 Hz.
TEST(SamplePlayer, PlaysTheNoteOfTheKeyOnEachCard) {
  const std::string tone = Sine(20, 8000);
  struct Case {
    const char* profile;
    const char* device;
    const char* file;
    std::string bytes;
    const char* keys;
    double rate;
  };
  // WAVE files as today's tools write them: a chunk between the format and the data, or a
  // data length that runs past the file.
  const std::string list = test::Chunk("LIST", std::string("INFOISFT\5\0\0\0abcde", 17));
  // A chunk holding a 32-bit sample count. The reader has to step over it to reach the data.
  const std::string fact = test::Chunk("fact", test::Le32(8000));
  auto wave = [&](uint32_t rate_hz, const std::string& between) {
    return test::Riff(test::FormatChunk(1, rate_hz, 8) + between + test::Chunk("data", tone));
  };
  // The data length claims 7FFFFFFFh bytes while only 8000 follow, so the player has to cut it to
  // the file.
  const std::string past_end =
      test::Riff(test::FormatChunk(1, 22050, 8)) + "data" + test::Le32(0x7FFFFFFF) + tone;
  // Each source of a rate is covered. Space uses the rate already set: 11025 from the WAVE header,
  // or 8800 + 10 + 10 = 8820 for a raw file. A note key replaces the header's rate, so '6' gives
  // 13969 although the file says 8000. F7 halves T to 6592 and F9 doubles Y to 29599.
  const Case cases[] = {
      {"sound=sb:220:5:1", "SoundBlaster", "TONE.RAW", tone, "\"W\"", 9877},
      {"sound=sb:220:5:1", "SoundBlaster", "TONE.WAV", wave(11025, list), "Space", 11025},
      {"sound=sbpro:220:5:1", "SoundBlaster Pro", "TONE.RAW", tone, "F7 \"T\"", 6592},
      {"sound=sbpro:220:5:1", "SoundBlaster Pro", "TONE.WAV", wave(8000, fact), "\"6\"", 13969},
      {"sound=sb16:220:5:1:5", "SoundBlaster ASP 16", "TONE.RAW", tone, "Right Right Space", 8820},
      {"sound=sb16:220:5:1:5", "SoundBlaster ASP 16", "TONE.WAV", past_end, "F9 \"Y\"", 29599},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + c.file + " " + c.keys);
    // The note plays out; the mark is on while it sounds and off after.
    const double seconds = 8000 / c.rate;
    // The note's length plus 300 ms for it to end. For W, 8000 / 9877 is 0.81 s, so the script
    // waits 1109 ms.
    const int wait_ms = static_cast<int>(seconds * 1000) + 300;
    PlayerRun p(c.profile, c.device, c.file, c.bytes,
                std::string(c.keys) + " wait:" + std::to_string(wait_ms));
    EXPECT_EQ(p.Play(), kScriptExhausted);
    const std::vector<int16_t>& sound = p.run.Sound();
    const double expected = c.rate / 20;
    // The search spans a factor of 1.5 either way, for W about 329 to 741 Hz around 493.85.
    const double peak = PeakHz(sound, expected / 1.5, expected * 1.5);
    // Half a percent is ten grid steps, yet far less than the 6 % between neighbouring keys, so a
    // wrong key cannot pass.
    EXPECT_NEAR(peak, expected, expected * 0.005);
    // How long it sounded: well over half the note's length above a small level.
    size_t loud = 0;
    // A sine drops under the level around each zero crossing, so this count comes out shorter than
    // the note; the bound below leaves room for that.
    for (size_t i = 0; i < sound.size(); i += 2) loud += std::abs(sound[i]) > 2000;
    EXPECT_GT(static_cast<double>(loud) / platform::kAudioRateHz, seconds * 0.3);
    EXPECT_EQ(p.Cell(7, 16), "\xDB");  // unmarked again
  }
}

TEST(SamplePlayer, MarksTheKeyWhileItsNoteSounds) {
  struct Case {
    const char* key;
    int col, row;
    const char* mark;
    int mark_attr, key_attr;
  };
  // W is marked in the lower row of the keyboard and 5 in the upper one. The mark replaces the
  // full block with a half block and changes only the foreground, to 0Ch; the background half of
  // the attribute stays.
  for (const Case& c :
       {Case{"\"W\"", 7, 16, "\xDD", 0xFC, 0xFF}, Case{"\"5\"", 13, 12, "\xDE", 0x0C, 0x00}}) {
    // The screen can be read only once a run is over, so "during" and "after" need separate runs.
    // 8800 samples last 0.89 s for W and 0.71 s for 5: 200 ms falls inside either note, 1500 ms
    // beyond both.
    PlayerRun playing("", "SoundBlaster ASP 16", "TONE.RAW", Sine(20, 8800),
                      std::string(c.key) + " wait:200");
    EXPECT_EQ(playing.Play(), kScriptExhausted);
    EXPECT_EQ(playing.Cell(c.col, c.row), c.mark) << c.key;
    EXPECT_EQ(playing.Attr(c.col, c.row), c.mark_attr) << c.key;

    PlayerRun after("", "SoundBlaster ASP 16", "TONE.RAW", Sine(20, 8800),
                    std::string(c.key) + " wait:1500");
    EXPECT_EQ(after.Play(), kScriptExhausted);
    EXPECT_EQ(after.Cell(c.col, c.row), "\xDB") << c.key;
    EXPECT_EQ(after.Attr(c.col, c.row), c.key_attr) << c.key;
  }
}

// Files that hold no sample bytes still show the player, and a note plays nothing.
TEST(SamplePlayer, AFileWithoutSampleBytesPlaysSilence) {
  const std::string fmt = test::FormatChunk(1, 11025, 8);
  struct Case {
    const char* name;
    const char* profile;
    std::string bytes;
  };
  // Cutting at 30 bytes ends the file inside the format chunk, which takes the first 36 bytes
  // together with the RIFF header. The heap case turns off XMS and EMS, so the empty sample is
  // also tried in conventional memory.
  const Case cases[] = {
      {"shorter than its header", "", test::Riff(fmt).substr(0, 30)},
      {"empty data chunk", "", test::Riff(fmt + test::Chunk("data", ""))},
      {"empty raw file, heap", "xms_kb=0;ems_kb=0", ""},
      {"empty WAVE file", "", ""},
  };
  for (const Case& c : cases) {
    // The case's name picks the extension, and through it whether the bytes are read as WAVE or as
    // raw samples.
    PlayerRun p(c.profile, "SoundBlaster ASP 16",
                std::string(c.name).starts_with("empty raw") ? "EMPTY.RAW" : "EMPTY.WAV", c.bytes,
                "\"Q\" wait:300");
    EXPECT_EQ(p.Play(), kScriptExhausted) << c.name << ": " << p.run.errors();
    EXPECT_EQ(p.run.Chars(16).substr(3, 1), "\xDB") << c.name;  // Q unmarked: nothing played
    size_t loud = 0;
    // A far lower level than the 2000 used for notes, since here next to nothing may be heard.
    for (size_t i = 0; i < p.run.Sound().size(); i += 2) loud += std::abs(p.run.Sound()[i]) > 100;
    EXPECT_EQ(loud, 0u) << c.name;
  }
}

// A note longer than one 64000-byte piece plays on into the next; a key ends it.
TEST(SamplePlayer, PlaysALongSampleInPiecesUntilAKey) {
  const std::string tone = Sine(20, 150000);
  // 'I' plays at 17600 Hz, so 150000 samples last 8.52 s, within the 9 s wait. They go out as
  // pieces of 64000, 64000 and 22000 bytes, and the total shows that none was dropped.
  PlayerRun whole("", "SoundBlaster ASP 16", "LONG.RAW", tone, "\"I\" wait:9000");
  EXPECT_EQ(whole.Play(), kScriptExhausted);
  size_t loud = 0;
  for (size_t i = 0; i < whole.run.Sound().size(); i += 2)
    loud += std::abs(whole.run.Sound()[i]) > 2000;
  EXPECT_NEAR(static_cast<double>(loud) / platform::kAudioRateHz, 150000.0 / 17600, 0.6);

  // The minus comes about 1 s in, during the first piece of 3.64 s. The script then waits until
  // about 4 s, past the end of that piece.
  PlayerRun cut("", "SoundBlaster ASP 16", "LONG.RAW", tone, "\"I\" wait:1000 \"-\" wait:3000");
  EXPECT_EQ(cut.Play(), kScriptExhausted);
  loud = 0;
  for (size_t i = 0; i < cut.run.Sound().size(); i += 2)
    loud += std::abs(cut.run.Sound()[i]) > 2000;
  // The piece sounding when "-" came plays out (64000 bytes at 17600 Hz), no further piece.
  EXPECT_LT(static_cast<double>(loud) / platform::kAudioRateHz, 64000.0 / 17600 + 0.3);
}

}  // namespace
}  // namespace sound
