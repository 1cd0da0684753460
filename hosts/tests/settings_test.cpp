// The SNX_* settings: defaults that depend on each other, and one clear line for every
// value that cannot be understood.
#include "hosts/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>

#include "platform/testing/temp_dir.h"

namespace hosts {
namespace {

using Env = std::map<std::string, std::string>;

// Runs ParseSettings on a map in place of the real environment, so a test neither sees nor changes
// the variables of its own process. Without a tty argument the run counts as having no terminal,
// which makes headless the default display.
bool Parse(const Env& env, LaunchSettings& s, std::string& error, bool tty = false) {
  return ParseSettings(
      [&](const char* name) -> const char* {
        auto it = env.find(name);
        // An absent name gives a null pointer and an empty value gives "", as getenv does; the
        // cases for empty variables rest on that difference. The pointer leads into env, which
        // outlives the call.
        return it == env.end() ? nullptr : it->second.c_str();
      },
      tty, s, error);
}

// One LaunchSettings goes through all four calls, so each call must also overwrite what the one
// before left: the sound, for instance, has to go from host back to null when the terminal is
// gone.
TEST(Settings, DefaultsFollowTheDisplay) {
  LaunchSettings s;
  std::string error;
  ASSERT_TRUE(Parse({}, s, error, /*tty=*/true)) << error;
  EXPECT_EQ(s.display, DisplayKind::kTerminal);
  EXPECT_EQ(s.clock, platform::ClockMode::kReal);
  EXPECT_EQ(s.audio, AudioKind::kHost);
  EXPECT_FALSE(s.audio_chosen) << "host sound by default: opened only if the run sounds";
  EXPECT_FALSE(s.has_script);

  ASSERT_TRUE(Parse({}, s, error, /*tty=*/false));
  EXPECT_EQ(s.display, DisplayKind::kHeadless);
  EXPECT_EQ(s.clock, platform::ClockMode::kVirtual);
  EXPECT_EQ(s.audio, AudioKind::kNull);

  // Headless alone would bring the virtual clock and null sound, as the call above shows. Here
  // both are named, and a named value wins over the default that follows from the display.
  ASSERT_TRUE(Parse({{"SNX_DISPLAY", "headless"}, {"SNX_CLOCK", "real"}, {"SNX_AUDIO", "host"}}, s,
                    error, true));
  EXPECT_EQ(s.clock, platform::ClockMode::kReal);
  EXPECT_EQ(s.audio, AudioKind::kHost);
  EXPECT_TRUE(s.audio_chosen);

  // An empty value is unset, but an empty script is a script.
  ASSERT_TRUE(Parse({{"SNX_DISPLAY", ""}, {"SNX_KEYS", ""}}, s, error, true));
  EXPECT_EQ(s.display, DisplayKind::kTerminal);
  EXPECT_TRUE(s.has_script);
  EXPECT_TRUE(s.script.empty());
}

TEST(Settings, ReadsFilesDrivesAndTheMachine) {
  platform::testing::TempDir dir;
  dir.WriteFile("keys.txt", "Enter\n\"hi\"\nwait:10 Esc");
  platform::ScreenFile screen;
  // Characters and attributes are separate arrays with one entry per cell, 2000 each for 80 x 25.
  // The file is written by FormatScreenFile and read back through SNX_SCREEN_IN, so 0x1F in the
  // first cell shows that the attributes survive the round trip.
  screen.chars.assign(80 * 25, 'x');
  screen.attrs.assign(80 * 25, 0x1F);
  dir.WriteFile("in.json", platform::FormatScreenFile(screen));
  dir.MakeDir("c");
  LaunchSettings s;
  std::string error;
  ASSERT_TRUE(Parse({{"SNX_INPUT", (dir / "keys.txt").string()},
                     {"SNX_SCREEN_IN", (dir / "in.json").string()},
                     {"SNX_SCREEN_OUT", (dir / "out.json").string()},
                     {"SNX_AUDIO", "wav:" + (dir / "a.wav").string()},
                     {"SNX_DRIVE_C", (dir / "c").string()},
                     {"SNX_DRIVE_Z", dir.path().string()},
                     {"SNX_MACHINE", "video=ega;rows=43;mouse=no"}},
                    s, error))
      << error;
  EXPECT_FALSE(std::filesystem::exists(dir / "out.json"));  // the check leaves nothing
  EXPECT_EQ(s.script.size(), 4u);
  ASSERT_TRUE(s.screen_in);
  EXPECT_EQ(s.screen_in->attrs[0], 0x1F);
  EXPECT_EQ(s.screen_out, dir / "out.json");
  EXPECT_EQ(s.audio, AudioKind::kWav);
  EXPECT_EQ(s.wav_path, dir / "a.wav");
  // The count is asserted before the entries are indexed. Drives are expected in letter order,
  // each keyed by the upper-case letter that ends its variable's name.
  ASSERT_EQ(s.drives.size(), 2u);
  EXPECT_EQ(s.drives[0].first, 'C');
  EXPECT_EQ(s.drives[1].first, 'Z');
  EXPECT_EQ(s.profile.video, platform::VideoAdapter::kEga);
  EXPECT_EQ(s.profile.rows, 43);
  EXPECT_FALSE(s.profile.mouse);
}

// Only the terminal display is refused: the same TERM=dumb passes when SNX_DISPLAY names headless,
// or when there is no tty and headless is the default anyway.
TEST(Settings, ADumbTerminalGetsNoTerminalDisplay) {
  LaunchSettings s;
  std::string error;
  EXPECT_FALSE(Parse({{"TERM", "dumb"}}, s, error, /*tty=*/true));
  // Searching backwards from position 0 can match only at the very start, so this is a starts-with
  // test.
  EXPECT_EQ(error.rfind("SNX_DISPLAY: ", 0), 0u) << error;
  EXPECT_NE(error.find("TERM=dumb"), std::string::npos) << error;
  EXPECT_TRUE(Parse({{"TERM", "dumb"}, {"SNX_DISPLAY", "headless"}}, s, error, true)) << error;
  EXPECT_TRUE(Parse({{"TERM", "dumb"}}, s, error, /*tty=*/false)) << error;
  EXPECT_EQ(s.display, DisplayKind::kHeadless);
}

TEST(Settings, EachBadValueNamesItsVariable) {
  platform::testing::TempDir dir;
  dir.WriteFile("bad.json", "{\"mode\": 3}");
  dir.WriteFile("bad.keys", "Enter Frob");
  const std::string missing = (dir / "missing").string();
  // A FIFO nobody writes to: reading or writing it would wait forever.
  const std::string fifo = (dir / "fifo").string();
  // Opening a FIFO with no peer blocks, so if the parser opened one the ordinary way this test
  // would hang rather than report a failed expectation.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  // Only the start of the message is compared, since the rest may hold a path in the temporary
  // directory.
  struct Case {
    Env env;
    const char* starts;
  };
  // Some cases also fix the order of checks. SNX_KEYS with SNX_INPUT is refused as a pair although
  // the key file is bad as well, and "rows=28;video=ega" names the rows first, so rows can be
  // judged against the adapter only after the whole value is read.
  const Case cases[] = {
      {{{"SNX_DISPLAY", "vga"}}, "SNX_DISPLAY: expected terminal, sdl or headless"},
      {{{"SNX_KEYS", "Enter Frob"}}, "SNX_KEYS: token 2 \"Frob\""},
      {{{"SNX_INPUT", missing}}, "SNX_INPUT: cannot read"},
      {{{"SNX_INPUT", (dir / "bad.keys").string()}}, "SNX_INPUT: "},
      {{{"SNX_KEYS", "Enter"}, {"SNX_INPUT", (dir / "bad.keys").string()}}, "SNX_KEYS, SNX_INPUT"},
      {{{"SNX_CLOCK", "fast"}}, "SNX_CLOCK: expected real or virtual"},
      {{{"SNX_SCREEN_IN", missing}}, "SNX_SCREEN_IN: cannot read"},
      {{{"SNX_SCREEN_IN", (dir / "bad.json").string()}}, "SNX_SCREEN_IN: "},
      {{{"SNX_SCREEN_OUT", missing + "/out.json"}}, "SNX_SCREEN_OUT: expected a file path"},
      {{{"SNX_SCREEN_OUT", dir.path().string()}}, "SNX_SCREEN_OUT: expected a file path"},
      {{{"SNX_SCREEN_OUT", fifo}}, "SNX_SCREEN_OUT: expected a file path"},
      {{{"SNX_INPUT", fifo}}, "SNX_INPUT: cannot read"},
      {{{"SNX_SCREEN_IN", fifo}}, "SNX_SCREEN_IN: "},
      {{{"SNX_MACHINE", "video=mda;rows=50"}}, "SNX_MACHINE: rows=50"},
      {{{"SNX_MACHINE", "rows=28;video=ega"}}, "SNX_MACHINE: rows=28"},
      {{{"SNX_MACHINE", "video=cga;rows=43"}}, "SNX_MACHINE: rows=43"},
      {{{"SNX_SNAPSHOTS", missing}}, "SNX_SNAPSHOTS: expected an existing directory"},
      {{{"SNX_AUDIO", "mp3"}}, "SNX_AUDIO: expected host, null or wav:PATH"},
      {{{"SNX_AUDIO", "wav:"}}, "SNX_AUDIO: expected host, null or wav:PATH"},
      {{{"SNX_AUDIO", "wav:" + missing + "/a.wav"}}, "SNX_AUDIO: expected"},
      {{{"SNX_DRIVE_D", missing}}, "SNX_DRIVE_D: expected an existing directory"},
      {{{"SNX_DRIVE_E", (dir / "bad.json").string()}}, "SNX_DRIVE_E: expected an existing"},
      {{{"SNX_MACHINE", "video=hercules"}}, "SNX_MACHINE: "},
      {{{"SNX_MACHINE", "rows=24"}}, "SNX_MACHINE: "},
      {{{"SNX_MACHINE", "colour=red"}}, "SNX_MACHINE: "},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so a message left by an earlier case cannot satisfy this one.
    LaunchSettings s;
    std::string error;
    EXPECT_FALSE(Parse(c.env, s, error)) << c.starts;
    EXPECT_EQ(error.rfind(c.starts, 0), 0u) << "wanted: " << c.starts << "\ngot: " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// Compares whole lines, which catches what a prefix cannot: a variable named a second time further
// on, or a control character passed through raw. The newline, ESC and tab after "sdl" must come
// out as the visible text \n, \x1B and \t, so that a bad value can neither break the line nor
// drive the terminal it is printed on.
TEST(Settings, AnErrorLineNamesTheVariableOnceAndEscapesControlCharacters) {
  struct Case {
    Env env;
    const char* line;
  };
  const Case cases[] = {
      {{{"SNX_MACHINE", "video=hercules"}},
       "SNX_MACHINE: video=hercules is not understood; expected vga, mcga, ega, cga, mda or none"},
      {{{"SNX_MACHINE", "colour=red"}}, "SNX_MACHINE: unknown key 'colour'"},
      {{{"SNX_MACHINE", "rows"}}, "SNX_MACHINE: 'rows' is not a key=value pair"},
      {{{"SNX_DISPLAY", "sdl\n\x1b[2J\t"}},
       "SNX_DISPLAY: expected terminal, sdl or headless, not \"sdl\\n\\x1B[2J\\t\""},
      {{{"SNX_CLOCK", "real\r"}}, "SNX_CLOCK: expected real or virtual, not \"real\\r\""},
  };
  for (const Case& c : cases) {
    LaunchSettings s;
    std::string error;
    EXPECT_FALSE(Parse(c.env, s, error));
    EXPECT_EQ(error, c.line);
  }
}

}  // namespace
}  // namespace hosts
