// The launcher end to end: built programs started as child processes with SNX_* settings,
// as users and scripts start them.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>

#include "hosts/tests/child_process.h"
#include "platform/testing/temp_dir.h"
#include "platform/video/screen_file.h"

namespace hosts {
namespace {

using testing::RunChild;
using testing::RunTreeProgram;

// The path of the probe program, a macro that must be defined when this test is compiled.
const std::string kProbe = SNX_LAUNCH_PROBE;

// A failed read is recorded as a test failure but does not stop the test, which goes on with
// whatever the structure holds.
platform::ScreenFile ReadScreen(const std::filesystem::path& path) {
  platform::ScreenFile s;
  std::string error;
  EXPECT_TRUE(platform::ReadScreenFile(path, s, error)) << error;
  return s;
}

// Rows count from 1: with 80 columns, row 3 is characters 160 to 239. A screen too short for the
// row gives an empty string, so a comparison fails instead of reading past the end.
std::string Row(const platform::ScreenFile& s, int row) {
  if (s.chars.size() < static_cast<size_t>(row * s.cols)) return {};
  return std::string(s.chars.begin() + (row - 1) * s.cols, s.chars.begin() + row * s.cols);
}

TEST(Launcher, ABadSettingStopsBeforeAnythingHappens) {
  platform::testing::TempDir dir;
  auto out = dir / "out.json";
  auto r = RunChild(kProbe, {}, {{"SNX_MACHINE", "video=hercules"}, {"SNX_SCREEN_OUT", out}});
  EXPECT_EQ(r.status, 64);
  EXPECT_EQ(r.err.rfind("SNX_MACHINE: ", 0), 0u) << r.err;
  // The first newline must be the last character, which proves both that there is one line and
  // that it is finished.
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // one line
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(std::filesystem::exists(out));

  r = RunChild(kProbe, {}, {{"SNX_KEYS", "Enter Frob"}});
  EXPECT_EQ(r.status, 64);
  // Tokens count from 1, so Enter is token 1 and Frob, the one at fault, is token 2.
  EXPECT_EQ(r.err, "SNX_KEYS: token 2 \"Frob\": unknown token\n");
}

TEST(Launcher, AnExhaustedScriptEndsWith250AfterTheScreenIsWritten) {
  platform::testing::TempDir dir;
  auto out = dir / "out.json";
  auto r =
      RunChild(RunTreeProgram("snxkeys"), {}, {{"SNX_KEYS", "\"a\" F1"}, {"SNX_SCREEN_OUT", out}});
  EXPECT_EQ(r.status, 250);
  EXPECT_EQ(r.err, "input script exhausted\n");
  platform::ScreenFile s = ReadScreen(out);
  // Row 3 shows the first key, 97 being the ASCII code of the letter a, and row 4 the second. The
  // file can only hold them if it was written after both keys were handled.
  EXPECT_EQ(Row(s, 3).substr(0, 5), "   97");
  EXPECT_EQ(Row(s, 4).substr(0, 5), "  359");
}

// The probe draws nothing and only waits for a key, so each difference between the two files would
// come from the launcher taking the screen in or writing it out. The settings differ from a plain
// 80 x 25 screen so that defaults cannot pass for the values given.
TEST(Launcher, TheScreenGivenInComesBackOut) {
  platform::testing::TempDir dir;
  platform::ScreenFile in;
  in.rows = 28;
  in.cursor_col = 12;
  in.cursor_row = 27;
  in.cursor_start = 11;
  in.cursor_end = 12;
  in.bright_backgrounds = false;
  for (int i = 0; i < 80 * 28; ++i) {
    // The 2240 cells run through all 256 character codes, and as 7 is odd the attributes take all
    // 256 values too: cell 37 gets 259 % 256 = 3. Characters and attributes that were swapped or
    // shifted would show.
    in.chars.push_back(static_cast<uint8_t>(i % 256));
    in.attrs.push_back(static_cast<uint8_t>((i * 7) % 256));
  }
  std::string error;
  ASSERT_TRUE(platform::WriteScreenFile(dir / "in.json", in, error));
  auto r = RunChild(
      kProbe, {},
      {{"SNX_KEYS", ""}, {"SNX_SCREEN_IN", dir / "in.json"}, {"SNX_SCREEN_OUT", dir / "out.json"}});
  EXPECT_EQ(r.status, 250);
  platform::ScreenFile out = ReadScreen(dir / "out.json");
  EXPECT_EQ(out.mode, in.mode);
  EXPECT_EQ(out.rows, 28);
  EXPECT_EQ(out.cursor_col, 12);
  EXPECT_EQ(out.cursor_row, 27);
  EXPECT_EQ(out.cursor_start, 11);
  EXPECT_EQ(out.cursor_end, 12);
  EXPECT_FALSE(out.bright_backgrounds);
  EXPECT_EQ(out.chars, in.chars);
  EXPECT_EQ(out.attrs, in.attrs);
}

TEST(Launcher, ExitCodes) {
  EXPECT_EQ(RunChild(kProbe, {"exit", "0"}, {}).status, 0);
  // Only the low eight bits of an exit status reach the parent: 300 arrives as 44.
  EXPECT_EQ(RunChild(kProbe, {"exit", "300"}, {}).status, 300 & 0xFF);
  auto r = RunChild(kProbe, {"halt"}, {});
  EXPECT_EQ(r.status, 7);
  EXPECT_EQ(r.err, "halted here\n");
  EXPECT_EQ(RunChild(RunTreeProgram("snxkeys"), {}, {{"SNX_KEYS", "Esc Esc"}}).status, 0);
}

TEST(Launcher, DrivesAndTheShellsDirectory) {
  platform::testing::TempDir dir;
  dir.WriteFile("Music/Song.AMF", "x");
  // The file on the host is Music/Song.AMF, so this open passes only if names are matched without
  // regard to case.
  auto found = RunChild(kProbe, {"open", "D:\\MUSIC\\song.amf"}, {{"SNX_DRIVE_D", dir.path()}});
  EXPECT_EQ(found.status, 0) << found.err;
  // The probe returns the DOS error number as its exit status; 2 is "file not found".
  EXPECT_EQ(RunChild(kProbe, {"open", "D:\\MUSIC\\none.amf"}, {{"SNX_DRIVE_D", dir.path()}}).status,
            2);
  // Without settings the shell's directory is reachable by a DOS name, and host paths work.
  EXPECT_EQ(RunChild(kProbe, {"open", "MUSIC\\SONG.AMF"}, {}, "", dir.path()).status, 0);
  // This run gets neither a drive setting nor a directory of its own, so the absolute host path
  // alone must lead to the file.
  EXPECT_EQ(RunChild(kProbe, {"open", (dir / "Music/Song.AMF").string()}, {}).status, 0);
}

TEST(Launcher, SoundGoesToAWaveFile) {
  platform::testing::TempDir dir;
  auto r = RunChild(kProbe, {"beep"}, {{"SNX_AUDIO", "wav:" + (dir / "beep.wav").string()}});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string wav = dir.ReadFile("beep.wav");
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  // 100 ms of tone and a little set-up: at least 4410 frames of 4 bytes.
  EXPECT_GE((wav.size() - 44) / 4, 4410u);
  // The upper bound leaves room for 3590 frames beyond the tone, about 81 ms at 44100 Hz, so a
  // file that kept growing with silence would fail.
  EXPECT_LT((wav.size() - 44) / 4, 8000u);
}

// Reads from the highest byte down: 2C 01 00 00 gives 0x12C, or 300. The cast keeps a char above
// 7Fh from being sign-extended over the other bytes, and at() throws if the file is too short.
uint32_t Little32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes.at(at + i));
  return v;
}

// The probe raises the signal on itself once the tone is over, so the sound is already produced
// when the run is cut off. RunChild reports 128 plus the signal number: 143 for SIGTERM, 129 for
// SIGHUP.
TEST(Launcher, AWaveFileIsFinishedWhenASignalEndsTheRun) {
  for (int sig : {SIGTERM, SIGHUP}) {
    platform::testing::TempDir dir;
    auto r = RunChild(kProbe, {"beep", std::to_string(sig)},
                      {{"SNX_AUDIO", "wav:" + (dir / "beep.wav").string()}});
    EXPECT_EQ(r.status, 128 + sig) << r.err;
    std::string wav = dir.ReadFile("beep.wav");
    ASSERT_GE(wav.size(), 44u + 4410 * 4) << sig;
    // The RIFF size leaves out the first 8 bytes of the file and the data size the whole 44-byte
    // header. Both must agree with the real length, which they would not if the header were left
    // as it was at the start.
    EXPECT_EQ(Little32(wav, 4), wav.size() - 8) << sig;
    EXPECT_EQ(Little32(wav, 40), wav.size() - 44) << sig;
  }
}

// Without SNX_KEYS the bytes on standard input are the keys: a letter, the xterm sequences for Up
// and Ctrl+Left, then Esc twice. Each sequence must come out as one key on one row, and the Esc
// bytes that follow must not be taken for the start of another sequence.
TEST(Launcher, KeysPipedIntoStandardInput) {
  platform::testing::TempDir dir;
  auto r = RunChild(RunTreeProgram("snxkeys"), {}, {{"SNX_SCREEN_OUT", dir / "out.json"}},
                    "a\x1b[A\x1b[1;5D\x1b\x1b");
  EXPECT_EQ(r.status, 0) << r.err;
  platform::ScreenFile s = ReadScreen(dir / "out.json");
  EXPECT_EQ(Row(s, 3).substr(0, 5), "   97");
  EXPECT_EQ(Row(s, 4).substr(0, 5), "  505");
  EXPECT_EQ(Row(s, 5).substr(0, 5), "  415");
  EXPECT_EQ(Row(s, 6).substr(0, 5), "   27");
  // Input that ends is used up like a script, but says that there is no terminal.
  r = RunChild(RunTreeProgram("snxkeys"), {}, {}, "a");
  EXPECT_EQ(r.status, 251);
  EXPECT_EQ(r.err, "no terminal for input: give SNX_KEYS or run it in a terminal\n");
}

// The cursor's start line, 19, lies below its end line, 18, which leaves no lines to draw.
TEST(Launcher, WithoutACallersScreenTheCursorStartsHidden) {
  platform::testing::TempDir dir;
  auto r = RunChild(kProbe, {}, {{"SNX_KEYS", ""}, {"SNX_SCREEN_OUT", dir / "out.json"}});
  EXPECT_EQ(r.status, 250);
  platform::ScreenFile out = ReadScreen(dir / "out.json");
  EXPECT_EQ(out.cursor_start, 0x13);
  EXPECT_EQ(out.cursor_end, 0x12);
}

// RunChild connects standard output to a pipe, so the test sees the exact bytes meant for the
// terminal. COLORTERM is set here because the tester's own value would otherwise be inherited, and
// DetectColorDepth looks at it before TERM: "truecolor" would give 38;2 colours where 38;5 is
// expected.
TEST(Launcher, TheTerminalDisplayTakesTheScreenAndGivesItBack) {
  auto r = RunChild(RunTreeProgram("snxkeys"), {},
                    {{"SNX_DISPLAY", "terminal"},
                     {"SNX_KEYS", "F1 Esc Esc"},
                     {"TERM", "xterm-256color"},
                     {"COLORTERM", ""}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The switch to the alternate screen must be the very first output, or something would be drawn
  // over the user's own screen.
  EXPECT_EQ(r.out.rfind("\x1b[?1049h", 0), 0u);
  EXPECT_NE(r.out.find("snxkeys"), std::string::npos);
  EXPECT_NE(r.out.find("\x1b[0;38;5;"), std::string::npos);  // 256-colour cells
  // F1: its changed cells, addressed and written (in the colours of that row).
  EXPECT_TRUE(std::regex_search(r.out, std::regex("\x1b\\[3;3H(\x1b\\[[0-9;]*m)?359")));
  EXPECT_EQ(r.out.find("\x1b[?1000h"), std::string::npos);  // no mouse: input is a script
  const std::string leave = "\x1b[?1049l";
  // Needed before the next line: with shorter output the subtraction would wrap around and substr
  // would throw.
  ASSERT_GE(r.out.size(), leave.size());
  EXPECT_EQ(r.out.substr(r.out.size() - leave.size()), leave);

  // Output that is not a terminal has no size: the screen is still cleared only once
  // when taken and once for the first frame, then only changed cells are sent.
  r = RunChild(
      RunTreeProgram("snxkeys"), {},
      {{"SNX_DISPLAY", "terminal"}, {"SNX_KEYS", "F1 wait:100 Esc Esc"}, {"TERM", "xterm"}});
  EXPECT_EQ(r.status, 0) << r.err;
  size_t clears = 0;
  for (size_t at = r.out.find("\x1b[2J"); at != std::string::npos;
       at = r.out.find("\x1b[2J", at + 1)) {
    ++clears;
  }
  EXPECT_EQ(clears, 2u);

  // Errors wait until the terminal is back.
  r = RunChild(kProbe, {"halt"}, {{"SNX_DISPLAY", "terminal"}, {"TERM", "xterm"}});
  EXPECT_EQ(r.status, 7);
  EXPECT_EQ(r.err, "halted here\n");

  // A terminal without escape sequences is refused before anything is drawn.
  r = RunChild(kProbe, {}, {{"SNX_DISPLAY", "terminal"}, {"TERM", "dumb"}});
  // The same status as for a malformed setting. The empty output shows that not even the switch to
  // the alternate screen was sent.
  EXPECT_EQ(r.status, 64);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("SNX_DISPLAY: ", 0), 0u) << r.err;
}

}  // namespace
}  // namespace hosts
