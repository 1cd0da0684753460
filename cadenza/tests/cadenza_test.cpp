// CADENZA's command line and its ends that need no card: the options table, the usage,
// a missing module, a machine without a sound card.
#include "cadenza/cadenza.h"

#include <gtest/gtest.h>

#include <span>

#include "harness/harness.h"
#include "platform/machine/run.h"
#include "rtl/system.h"
#include "sound/kit/amf_module.h"
#include "sound/kit/testing/amf_writer.h"

namespace cadenza {
namespace {

// Feeds ParseOptions one argument list per row and compares all five fields, so a row also shows
// that the options it does not name keep their defaults.
TEST(CadenzaOptions, Table) {
  struct Case {
    std::vector<std::string> args;
    uint16_t buffer;
    uint16_t rate;
    bool loop;
    bool skip;
    std::string file;
  };
  // The rows cover values over the limit (16000 gives 8192), upper-case letters, which change
  // nothing, a repeated file name, unknown options and a lone "-", and text that is no number,
  // which gives 0 rather than the default.
  const Case cases[] = {
      {{"A.AMF"}, 2048, 22000, false, false, "A.AMF"},
      {{"-f44100", "A.AMF"}, 2048, 22000, false, false, "A.AMF"},
      {{"-f11025", "A.AMF"}, 2048, 11025, false, false, "A.AMF"},
      {{"-b16000"}, 8192, 22000, false, false, ""},
      {{"-b0"}, 0, 22000, false, false, ""},
      {{"-F22000", "-B100", "-L"}, 2048, 22000, false, false, ""},
      {{"A.AMF", "B.AMF"}, 2048, 22000, false, false, "B.AMF"},
      {{"-l", "-s", "-x", "-", "A.AMF"}, 2048, 22000, true, true, "A.AMF"},
      {{"-fabc"}, 2048, 0, false, false, ""},
      // Compared as unsigned 16-bit: 70000 keeps its low bits, 4464.
      {{"-f70000"}, 2048, 4464, false, false, ""},
  };
  for (const Case& c : cases) {
    // ParseOptions skips its first element, so each row needs a program name in front or its first
    // argument would be lost.
    std::vector<std::string> args = {"CADENZA"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Options o = ParseOptions(args);
    std::string what = c.args.empty() ? "" : c.args[0];
    EXPECT_EQ(o.buffer_bytes, c.buffer) << what;
    EXPECT_EQ(o.rate_hz, c.rate) << what;
    EXPECT_EQ(o.loop, c.loop) << what;
    EXPECT_EQ(o.skip_unused, c.skip) << what;
    EXPECT_EQ(o.file_name, c.file) << what;
  }
}

// A song of ours: one long note on the first of four channels.
std::string Song() {
  // The four channels and the two instruments added below are what the report test expects to read
  // back in its "4 channels" and "2 instruments" lines.
  kit::test::AmfSong song(4, 11);
  song.AddInstrument(kit::test::SineSample(1024, 16), 8363, 64);
  song.AddInstrument(kit::test::SquareSample(256, 32), 8363, 32);
  song.Order(song.AddPattern({{{0, 0x80, 0}, {0, 60, 64}}}));
  std::vector<uint8_t> bytes = song.Bytes();
  return std::string(bytes.begin(), bytes.end());
}

// What one run left behind. The exit code starts at -1, which none of the expected ends uses, so a
// run that never set it cannot pass for a good one.
struct Output {
  int exit_code = -1;
  std::string text;  // after the title
  double peak = 0;   // of what the machine sounded
};

// Runs CadenzaMain on a fresh machine of the given profile, with both test files on drive C, and
// returns its exit code, its text and its loudest sample. The title is checked here for each run
// and then cut off, so the tests compare only what follows it.
Output RunCadenza(const std::string& profile, const std::vector<std::string>& args,
                  bool terminal = false) {
  harness::TestRun run(profile);
  harness::TempDrive& c = run.AddDrive('C');
  c.dir.WriteFile("SONG.AMF", Song());
  // The file exists, so it passes the probe for a missing module and fails only at loading, which
  // is exit code 3. The blank after \x0b ends the hex escape; a letter b there would be read as
  // part of it.
  c.dir.WriteFile("TEXT.AMF", "AMF\x0b but nothing after the signature that makes a module");
  // The wait gives the song time to sound and its rows time to advance. Up is an extended key, so
  // the player must swallow both of its codes and go on until Esc.
  run.SetKeys("wait:500 Up Esc");
  std::vector<std::string> argv = {"CADENZA.EXE"};
  argv.insert(argv.end(), args.begin(), args.end());
  Output out;
  run.Run(
      [&] {
        // Has to be set before CadenzaMain, which asks once, just before it starts to play,
        // whether to show the status line.
        platform::CurrentRun().SetOutputIsTerminal(terminal);
        int code = CadenzaMain();
        out.text = rtl::OutputText();
        return code;
      },
      argv);
  out.exit_code = run.exit_code();
  // The peak is the largest distance from zero, so a sample of -1200 counts as 1200; a silent run
  // leaves 0.
  for (int16_t v : run.Sound()) out.peak = std::max(out.peak, std::abs(double(v)));
  EXPECT_TRUE(out.text.starts_with("CADENZA v1.04")) << out.text;
  // The title ends with an empty line, so the first double line break marks its end. If there is
  // none, the text stays whole and the comparison shows it.
  size_t blank = out.text.find("\n\n");
  if (blank != std::string::npos) out.text = out.text.substr(blank + 2);
  return out;
}

TEST(CadenzaRun, EndsAndTheirMessages) {
  struct Case {
    std::string profile;
    std::vector<std::string> args;
    int exit_code;
    std::string output;
  };
  // Together the rows fix the order of the checks: no arguments, then the file, then the card,
  // then the module. With no card a missing file still gives 2, and only a file that exists gets
  // as far as 1. The bell follows codes 1 and 2 but not 3.
  const Case cases[] = {
      {"sound=none",
       {},
       0,
       "Usage : CADENZA <file name> <options>\n\nOptions\n-b<nnnn> : set buffer size\n"
       "-f<nnnn> : set frequency mix rate\n-l       : loop mode on\n"
       "-s       : don't load unused samples\n"},
      {"sound=none", {"C:\\MISSING.AMF"}, 2, "module not found\n\a"},
      {"", {"C:\\MISSING.AMF", "-l"}, 2, "module not found\n\a"},
      {"sound=none", {"C:\\SONG.AMF"}, 1, "error in initializing soundcard\n\a"},
      {"", {"C:\\TEXT.AMF"}, 3, "error in loading module\n"},
      // The last file name wins.
      {"", {"C:\\SONG.AMF", "C:\\TEXT.AMF"}, 3, "error in loading module\n"},
      {"sound=none", {"C:\\TEXT.AMF", "C:\\MISSING.AMF"}, 2, "module not found\n\a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile + " " + (c.args.empty() ? "" : c.args[0]));
    Output out = RunCadenza(c.profile, c.args);
    EXPECT_EQ(out.exit_code, c.exit_code);
    EXPECT_EQ(out.text, c.output);
  }
}

// The report as the cards give it, byte for byte, and the end after Esc.
TEST(CadenzaRun, ReportsTheCardAndTheModule) {
  std::string song = Song();
  // The module is read straight from the same bytes, so the expected memory size follows the
  // loader and needs no fixed number here.
  kit::ModuleLoad load =
      kit::ReadModule(std::span(reinterpret_cast<const uint8_t*>(song.data()), song.size()), false);
  // Must stop the test on failure, since the next statement reads through load.module.
  ASSERT_EQ(load.error, 0);
  const std::string module_lines =
      "Module      : test song\n              " + std::to_string(load.module->memory_size) +
      " bytes\n              4 channels\n              2 instruments\n";
  struct Case {
    std::string profile;
    std::vector<std::string> args;
    std::string card;
    std::string sizes;
  };
  // Each row pairs a card profile with the lines it must produce. In the second, 16000 and 44100
  // are brought down to the limits and -F11025 is ignored, so the rate stays 22000. All rows share
  // one module text, so -s must not change the size or the instrument count.
  const Case cases[] = {
      {"",
       {"C:\\SONG.AMF"},
       "Sound Card  : SoundBlaster 16 v4.05\n              I/O Address : 0220h - IRQ : 5 - DMA "
       "Channel : 1\n",
       "Buffer Size : 2048 bytes\nFrequency   : 22000 Hz\n"},
      {"sound=sbpro:240:7:3",
       {"-b16000", "-f44100", "-F11025", "C:\\SONG.AMF", "-s"},
       "Sound Card  : SoundBlaster Pro v3.02\n              I/O Address : 0240h - IRQ : 7 - DMA "
       "Channel : 3\n",
       "Buffer Size : 8192 bytes\nFrequency   : 22000 Hz\n"},
      {"sound=sb:260:2:1",
       {"C:\\SONG.AMF", "-b0", "-f11025"},
       "Sound Card  : SoundBlaster v2.01\n              I/O Address : 0260h - IRQ : 2 - DMA "
       "Channel : 1\n",
       "Buffer Size : 0 bytes\nFrequency   : 11025 Hz\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    Output out = RunCadenza(c.profile, c.args);
    EXPECT_EQ(out.exit_code, 0);
    // Shows that the song really sounded, also in the row that asks for a buffer of 0 bytes.
    EXPECT_GT(out.peak, 1000);
    // The two line breaks after the card and after the module are the report's pairs of empty
    // lines; the one before "Music Stopped." is written after the kit is closed.
    EXPECT_EQ(out.text, c.card + "\n\n" + c.sizes + "\n" + module_lines +
                            "\n\nPlaying... Press <ESC> to exit\n\nMusic Stopped.\n");
  }
}

// On a terminal a status line under "Playing..." rewrites itself and is gone before the end.
TEST(CadenzaRun, StatusLineOnlyOnATerminal) {
  Output plain = RunCadenza("", {"C:\\SONG.AMF"});
  EXPECT_EQ(plain.text.find('\r'), std::string::npos);

  Output shown = RunCadenza("", {"C:\\SONG.AMF"}, true);
  const std::string playing = "Playing... Press <ESC> to exit\n";
  size_t at = shown.text.find(playing);
  ASSERT_NE(at, std::string::npos);
  // Everything after the report's last line, which is the status texts, the clearing and the
  // closing message.
  std::string status = shown.text.substr(at + playing.size());
  EXPECT_TRUE(status.starts_with("\rOrder 1/1 - Row 00 - 0:00")) << status;
  // The key script's wait is long enough for row 04 to be reached, which shows that the line moves
  // on while no key comes.
  EXPECT_NE(status.find("\rOrder 1/1 - Row 04 - 0:00"), std::string::npos) << status;
  // Each status text here is 25 characters wide, so the clearing is 25 blanks between two carriage
  // returns.
  std::string clear =
      "\r" + std::string(std::string("Order 1/1 - Row 04 - 0:00").size(), ' ') + "\r";
  EXPECT_TRUE(status.ends_with(clear + "\nMusic Stopped.\n")) << status;
}

}  // namespace
}  // namespace cadenza
