// The desktop run in-process: its screen, the engine's tasks run through DOS's EXEC on the
// same machine and the screen they give back, the menu bar walked through the engine's
// dialogs, the result box, the module player in the background and the way out.
#include "desktop/desktop.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/text.h"
#include "desktop/engine_calls.h"
#include "desktop/tests/desktop_session.h"
#include "platform/testing/audio_capture.h"
#include "viewers/tests/picture_files.h"

namespace desktop {
namespace {

using testing::DesktopSession;
using testing::SongBytes;

constexpr int kScriptExhausted = 250;

// The screen's text and attributes as one string, to compare screens cell for cell.
std::string Cells(harness::TestRun& run) {
  const platform::ScreenFile s = run.Screen();
  return std::string(s.chars.begin(), s.chars.end()) + std::string(s.attrs.begin(), s.attrs.end());
}

// The left channel's loudness about its mean (a card that stopped may hold a level).
double Level(const std::vector<int16_t>& stereo, double from_s, double to_s) {
  return platform::testing::SideLevel(stereo, from_s, to_s);
}

TEST(DesktopOptions, ScreenLinesAndTasks) {
  struct Lines {
    const char* sxenv;
    std::vector<std::string> args;
    int lines;
  };
  for (const Lines& c : {Lines{"", {}, 0}, Lines{"/43", {}, 43}, Lines{"/L /28", {}, 28},
                         Lines{"/43", {"/50"}, 50}, Lines{"", {"/25"}, 25}, Lines{"/500", {}, 0}}) {
    EXPECT_EQ(ScreenLinesOption(c.sxenv, c.args), c.lines) << c.sxenv;
  }
  struct Task {
    const char* name;
    const char* code;
  };
  for (const Task& t :
       {Task{"CAT.GIF", "3"}, Task{"a.pcx", "4"}, Task{"X.RIX", "9"}, Task{"S.PIC", "2"},
        Task{"P.BIT", "8"}, Task{"F.FLI", "0"}, Task{"W.WAV", "7"}, Task{"R.SAM", "6"},
        Task{"R.TXT", "5"}, Task{"SONG.AMF", ""}, Task{"NONAME", ""}}) {
    EXPECT_EQ(TaskCodeFor(t.name), t.code) << t.name;
  }
  EXPECT_TRUE(IsModuleFile("c:\\mods\\song.amf"));
  // Setup, Devices and MIDI are placed by the titles' widths of " File   Setup   ...".
  const std::vector<int> widths = {4, 5, 7, 4};
  EXPECT_EQ(MenuArguments(kMenuSetup, widths),
            (std::vector<std::string>{"20", "4", "5", "1", "3"}));
  EXPECT_EQ(MenuArguments(kMenuDevices, widths),
            (std::vector<std::string>{"21", "4", "5", "7", "2", "4"}));
  EXPECT_EQ(MenuArguments(kMenuMidi, widths),
            (std::vector<std::string>{"19", "4", "5", "7", "4", "3", "1"}));
}

TEST(Desktop, StartScreenBrowsesTheModuleDirectory) {
  DesktopSession s;
  s.WriteFile("MODS/SONG.AMF", SongBytes(3, "Morning Song"));
  s.WriteFile("MODS/NOTES.TXT", "x");
  s.dos().SetEnv("SXMODDIR", "C:\\MODS");
  EXPECT_EQ(s.Run("wait:100"), kScriptExhausted);
  harness::TestRun& r = s.run();
  EXPECT_NE(r.Text(1).find("Sonaxis - The Multimedia Desktop"), std::string::npos);
  EXPECT_EQ(r.Text(2).substr(0, 30), " File   Setup   Devices   MIDI");
  EXPECT_EQ(r.Attr(2).substr(0, 4), "7070");
  EXPECT_EQ(r.Text(25).substr(0, 20), " F1 Help  F2 Play  F");
  EXPECT_NE(r.Text(4).find("C:\\MODS"), std::string::npos);
  // Directory order: "..", then the names; the bar on the first line.
  EXPECT_EQ(r.Chars(5).substr(1, 3), " ..");
  EXPECT_EQ(r.Chars(6).substr(2, 9), "NOTES.TXT");
  EXPECT_EQ(r.Chars(7).substr(2, 8), "SONG.AMF");
  EXPECT_NE(r.Text(23).find("Files: 5"), std::string::npos);  // .., two files, A: and C:
  // Down twice: the module's facts.
  DesktopSession t;
  t.WriteFile("MODS/SONG.AMF", SongBytes(3, "Morning Song"));
  t.WriteFile("MODS/NOTES.TXT", "x");
  t.dos().SetEnv("SXMODDIR", "C:\\MODS");
  t.Run("Down Down wait:100");
  EXPECT_EQ(t.run().Attr(7).substr(2, 4), "3030");
  EXPECT_NE(t.run().Text(4).find("Module Name : Morning Song"), std::string::npos);
  EXPECT_NE(t.run().Text(6).find("Channels    : 4"), std::string::npos);
  EXPECT_NE(t.run().Text(7).find("Patterns    : 3"), std::string::npos);
  EXPECT_NE(t.run().Text(12).find("instrument 1"), std::string::npos);
}

TEST(Desktop, ScreenLinesFromSxenvAndCommandLine) {
  for (const auto& [sxenv, arg, rows] : std::vector<std::tuple<std::string, std::string, int>>{
           {"/50", "", 50}, {"", "/28", 28}, {"/28", "/43", 43}}) {
    DesktopSession s;
    s.dos().SetEnv("SXENV", sxenv);
    std::vector<std::string> args;
    if (!arg.empty()) args.push_back(arg);
    s.Run("wait:100", args);
    EXPECT_EQ(s.run().Screen().rows, rows) << sxenv << arg;
    EXPECT_EQ(s.run().Text(rows).substr(0, 8), " F1 Help") << rows;
  }
  // A picture viewer ends in mode 3 (400 lines): the desktop keeps its 43 rows.
  DesktopSession s;
  s.dos().SetEnv("SXENV", "/43");
  const auto palette = viewers::test::PatternPalette(1);
  s.WriteFile("A.GIF",
              viewers::test::MakeGif(320, 200, viewers::test::PatternPixels(320, 200), palette));
  s.Run("Enter wait:100 Esc wait:100");
  EXPECT_EQ(s.run().Screen().rows, 43);
  EXPECT_EQ(s.run().Text(43).substr(0, 8), " F1 Help");
}

// A task of the engine opens over the desktop and gives its screen back cell for cell.
TEST(Desktop, EngineTasksComeBackToTheSameScreen) {
  const auto palette = viewers::test::PatternPalette(1);
  const std::string gif =
      viewers::test::MakeGif(320, 200, viewers::test::PatternPixels(320, 200), palette);
  struct Case {
    const char* select;  // keys that highlight the file
    const char* open;    // keys that open it and end it
    const char* looked_at;
  };
  for (const Case& c : {Case{"\"r\"", "F3", "README.TXT"}, Case{"\"p\"", "Enter", ""},
                        Case{"\"r\"", "Enter", "README.TXT"}}) {
    auto session = [&](std::string_view keys) {
      auto s = std::make_unique<DesktopSession>();
      s->WriteFile("README.TXT", "first line\r\nsecond line\r\n");
      s->WriteFile("PICTURE.GIF", gif);
      s->Run(keys);
      return s;
    };
    auto before = session(std::string(c.select) + " wait:100");
    auto during = session(std::string(c.select) + " " + c.open + " wait:100");
    auto after = session(std::string(c.select) + " " + c.open + " Esc wait:100");
    EXPECT_NE(Cells(during->run()), Cells(before->run())) << c.open;
    if (*c.looked_at) {
      EXPECT_NE(during->run().Text(1).find(c.looked_at), std::string::npos);
    }
    EXPECT_EQ(Cells(after->run()), Cells(before->run())) << c.select << " " << c.open;
    EXPECT_EQ(after->run().errors(), "input script exhausted\n");
  }
}

TEST(Desktop, MenuBarWalksThroughTheEnginesDialogs) {
  struct Case {
    const char* keys;
    int title_column;  // the title shown open (white on black)
    int title_width;
    int window_column;  // the dialog's top-left frame cell on row 3
  };
  for (const Case& c :
       {Case{"F10", 2, 4, 1}, Case{"F10 Right", 9, 5, 8}, Case{"Alt-S", 9, 5, 8},
        Case{"F10 Right Right", 17, 7, 16}, Case{"F10 Right Right Right", 27, 4, 26},
        Case{"F10 Left", 27, 4, 26}, Case{"F10 Right Right Right Right", 2, 4, 1},
        Case{"Alt-M Left Left", 9, 5, 8}}) {
    DesktopSession s;
    s.Run(std::string(c.keys) + " wait:100");
    harness::TestRun& r = s.run();
    for (int x = c.title_column; x < c.title_column + c.title_width; ++x) {
      EXPECT_EQ(r.Attr(2).substr(size_t(x - 1) * 2, 2), "0F") << c.keys << " column " << x;
    }
    EXPECT_EQ(r.Chars(3)[size_t(c.window_column - 1)], '\xC9') << c.keys;
  }
  // Walked all the way round and left with Esc: the desktop as it started.
  DesktopSession start, walked;
  start.Run("wait:100");
  walked.Run("F10 Right Right Right Right Left Left Left Left Esc wait:100");
  EXPECT_EQ(Cells(walked.run()), Cells(start.run()));
}

TEST(Desktop, ResultsOfTwoHundredShowTheirText) {
  // Without a VGA the picture viewer ends with 208.
  DesktopSession s("video=ega");
  s.WriteFile("A.GIF", "GIF87a");
  s.Run("Enter wait:100");
  harness::TestRun& r = s.run();
  bool found = false;
  for (int y = 1; y <= 25; ++y)
    found |= r.Text(y).find("VGA card not installed.") != std::string::npos;
  EXPECT_TRUE(found);
  // Enter closes the box; the desktop is back.
  DesktopSession t("video=ega");
  t.WriteFile("A.GIF", "GIF87a");
  t.Run("Enter Enter wait:100");
  for (int y = 1; y <= 25; ++y) EXPECT_EQ(t.run().Text(y).find("VGA card"), std::string::npos);
}

TEST(Desktop, PlaysInTheBackgroundWithThePanelKeys) {
  auto play = [](std::string_view keys) {
    auto s = std::make_unique<DesktopSession>();
    s->WriteFile("TUNE.AMF", SongBytes(4, "Panel Song"));
    s->Run(std::string("\"t\" Enter ") + std::string(keys));
    return s;
  };
  // Playing: sound, the panel's facts and the player's key help.
  auto plain = play("wait:1000");
  const auto& sound = plain->run().Sound();
  EXPECT_GT(Level(sound, 0.2, 0.9), 500);
  harness::TestRun& r = plain->run();
  EXPECT_NE(r.Text(3).find("Playing..."), std::string::npos);
  EXPECT_NE(r.Text(4).find("Panel Song"), std::string::npos);
  EXPECT_NE(r.Text(8).find("Position    : 1/4"), std::string::npos);
  // The panel's three lines of keys below the windows, which end above them.
  EXPECT_NE(r.Text(23).find("Esc Stop"), std::string::npos);
  EXPECT_NE(r.Text(24).find("S Spatial Sound"), std::string::npos);
  EXPECT_NE(r.Text(25).find("D DOS Shell"), std::string::npos);
  EXPECT_EQ(r.Chars(22)[0], '\xC0');  // the browser's bottom corner
  EXPECT_NE(r.Text(6).find("Stereo"), std::string::npos);

  // Space pauses (silence), Space again goes on.
  auto paused = play("wait:500 Space wait:1000 Space wait:500");
  const auto& p = paused->run().Sound();
  EXPECT_LT(Level(p, 0.7, 1.4), 5);
  EXPECT_GT(Level(p, 1.7, 2.0), 500);
  // Right skips to the next position, Left goes back.
  auto skipped = play("wait:200 Right Right wait:200");
  EXPECT_NE(skipped->run().Text(8).find("Position    : 3/4"), std::string::npos);
  auto back = play("wait:200 Right Right Left wait:200");
  EXPECT_NE(back->run().Text(8).find("Position    : 2/4"), std::string::npos);
  // F1 turns channel 1 off (its level cell shows '-'), - lowers the volume.
  auto muted = play("wait:200 F1 \"--\" wait:200");
  EXPECT_EQ(muted->run().Chars(12)[42], '-');
  EXPECT_NE(muted->run().Text(11).find("87%"), std::string::npos);
  EXPECT_LT(Level(muted->run().Sound(), 0.5, 0.8), Level(sound, 0.5, 0.8));
  // Esc stops: silence, the desktop's key help again.
  auto stopped = play("wait:300 Esc wait:500");
  EXPECT_LT(Level(stopped->run().Sound(), 0.5, 0.8), 5);
  EXPECT_NE(stopped->run().Text(25).find("F1 Help"), std::string::npos);
}

TEST(Desktop, PlayListMovesOnAtTheSongsEnd) {
  DesktopSession s;
  s.WriteFile("A.AMF", SongBytes(1, "First"));
  s.WriteFile("B.AMF", SongBytes(1, "Second"));
  // Ins adds the highlighted file and moves down; Tab goes to the play list, Enter plays.
  s.Run("Ins Ins Tab Enter wait:500");
  EXPECT_NE(s.run().Text(4).find("First"), std::string::npos);
  EXPECT_EQ(s.run().Chars(17)[41], '\x10');

  DesktopSession t;
  t.WriteFile("A.AMF", SongBytes(1, "First"));
  t.WriteFile("B.AMF", SongBytes(1, "Second"));
  t.Run("Ins Ins Tab Enter wait:2000");
  EXPECT_NE(t.run().Text(4).find("Second"), std::string::npos);
  EXPECT_EQ(t.run().Chars(18)[41], '\x10');
  EXPECT_GT(Level(t.run().Sound(), 1.6, 1.9), 500);

  // Enter in the panel moves on at once.
  DesktopSession u;
  u.WriteFile("A.AMF", SongBytes(2, "First"));
  u.WriteFile("B.AMF", SongBytes(2, "Second"));
  u.Run("Ins Ins Tab Enter wait:200 Enter wait:200");
  EXPECT_NE(u.run().Text(4).find("Second"), std::string::npos);
}

TEST(Desktop, MusicGoesOnAfterAnEngineTask) {
  DesktopSession s;
  s.WriteFile("TUNE.AMF", SongBytes(4, "Song"));
  s.WriteFile("README.TXT", "text\r\n");
  // Shift-Tab leaves the panel with the song playing; the text viewer holds the music.
  s.Run("\"t\" Enter wait:200 Shift-Tab \"r\" F3 wait:300 Esc wait:500");
  harness::TestRun& r = s.run();
  EXPECT_NE(r.Text(3).find("Playing..."), std::string::npos);
  EXPECT_GT(Level(r.Sound(), 0.05, 0.2), 500);
  EXPECT_GT(Level(r.Sound(), r.Sound().size() / 88200.0 - 0.3, r.Sound().size() / 88200.0), 500);
}

double SideLevel(const std::vector<int16_t>& stereo, int side, double from_s, double to_s) {
  return platform::testing::SideLevel(stereo, from_s, to_s, side);
}

TEST(Desktop, PanelStereoKeys) {
  // Channel 4 alone on a stereo card: the song has it on the left.
  auto play = [](std::string_view keys) {
    auto s = std::make_unique<DesktopSession>("sound=sb16:220:5:1:5");
    s->WriteFile("TUNE.AMF", SongBytes(8, "Stereo Song"));
    s->Run(std::string("\"t\" Enter F1 F2 F3 wait:500 ") + std::string(keys));
    return s;
  };
  // True when over [from, to) one side sounds and the other is (nearly) silent.
  auto only = [](DesktopSession& s, int side, double from, double to) {
    const auto& sound = s.run().Sound();
    if (to < 0) from += sound.size() / 88200.0, to += sound.size() / 88200.0;
    const double heard = SideLevel(sound, side, from, to);
    const double other = SideLevel(sound, 1 - side, from, to);
    return heard > 500 && other < heard / 20;
  };
  constexpr int kLeft = 0, kRight = 1;
  // S spreads the channels from left to right, which puts the last one hard right; S again
  // gives the song its own positions back.
  auto spatial = play("\"s\" wait:500 \"s\" wait:500");
  EXPECT_TRUE(only(*spatial, kLeft, 0.2, 0.45));
  EXPECT_TRUE(only(*spatial, kRight, 0.65, 0.95));
  EXPECT_TRUE(only(*spatial, kLeft, 1.15, 1.45));
  // It is shown, saved with the settings and kept for the next song.
  auto kept = play("\"s\" Esc wait:100 \"t\" Enter F1 F2 F3 wait:500");
  EXPECT_NE(kept->run().Text(6).find("Spatial"), std::string::npos);
  EXPECT_NE(testing::ReadHostFile(kept->dir().path() / "SONAXS.CFG").find("SpatialSound=TRUE"),
            std::string::npos);
  EXPECT_TRUE(only(*kept, kRight, -0.3, -0.05));

  // Tab opens the panning panel with the music held; C puts every channel in the middle.
  // Esc comes back with the song playing on at the new positions and the setup's panning
  // on.
  auto panned = play("Tab wait:300 \"c\" Esc wait:500");
  const auto& sound = panned->run().Sound();
  EXPECT_TRUE(only(*panned, kLeft, 0.2, 0.45));
  EXPECT_LT(Level(sound, 0.6, 0.75), 5);
  const double end = sound.size() / 88200.0;
  EXPECT_GT(SideLevel(sound, kLeft, end - 0.3, end - 0.05), 500);
  EXPECT_NEAR(SideLevel(sound, kRight, end - 0.3, end - 0.05),
              SideLevel(sound, kLeft, end - 0.3, end - 0.05), 50);
  EXPECT_NE(panned->run().Text(3).find("Playing..."), std::string::npos);
  EXPECT_NE(panned->run().Text(6).find("Panning Panel"), std::string::npos);
}

TEST(Desktop, PanelDosShellKey) {
  // No shell registered: line 119's text, then the desktop with the song playing on.
  DesktopSession s;
  s.WriteFile("TUNE.AMF", SongBytes(8, "Song"));
  s.Run("\"t\" Enter wait:200 \"d\" wait:300");
  bool told = false;
  for (int y = 1; y <= 25; ++y)
    told |= s.run().Text(y).find("External file not found.") != std::string::npos;
  EXPECT_TRUE(told);

  // A shell that is there runs as the File menu's DOS Shell runs it.
  DesktopSession t;
  t.WriteFile("TUNE.AMF", SongBytes(8, "Song"));
  t.WriteFile("SHELL.COM", "shell");
  static int shell_runs = 0;
  shell_runs = 0;
  platform::RegisterProgramFile("SHELL.COM", [] {
    ++shell_runs;
    return 0;
  });
  t.dos().SetEnv("COMSPEC", "C:\\SHELL.COM");
  t.Run("\"t\" Enter wait:200 \"D\" wait:300");
  EXPECT_EQ(shell_runs, 1);
  EXPECT_NE(t.run().Text(3).find("Playing..."), std::string::npos);
  EXPECT_GT(Level(t.run().Sound(), t.run().Sound().size() / 88200.0 - 0.2,
                  t.run().Sound().size() / 88200.0),
            500);
}

TEST(Desktop, QuitBoxAndExit) {
  struct Case {
    const char* keys;
    int exit_code;
  };
  for (const Case& c :
       {Case{"Alt-X \"y\"", 0}, Case{"Alt-X Enter", 0}, Case{"Alt-X \"n\" wait:100", 250},
        Case{"Alt-X Esc wait:100", 250}, Case{"F10 End Enter \"Y\"", 0},
        // The faces: " Yes " in columns 34-38 and " No " in 42-45 of row 13;
        // a click beside them (the shadow) is no answer. A wait follows each click: the box
        // asks for a key once more in the pass that sees the release.
        Case{"Alt-X click:34,13 wait:100", 0}, Case{"Alt-X click:38,13 wait:100", 0},
        Case{"Alt-X click:39,13 wait:100", 250}, Case{"Alt-X click:42,13 wait:100", 250}}) {
    DesktopSession s;
    EXPECT_EQ(s.Run(c.keys), c.exit_code) << c.keys;
  }
  DesktopSession s;
  s.Run("Alt-X wait:100");
  bool asked = false;
  for (int y = 1; y <= 25; ++y) asked |= s.run().Text(y).find("Quit Sonaxis?") != std::string::npos;
  EXPECT_TRUE(asked);
}

}  // namespace
}  // namespace desktop

namespace desktop {
namespace {

TEST(Desktop, MouseAndTheQuietSpell) {
  using testing::DesktopSession;
  // A click on a title opens its menu; a click on a line selects it, a click on the
  // selected line opens it.
  DesktopSession menu;
  menu.Run("click:19,2 wait:100");
  EXPECT_EQ(menu.run().Attr(2).substr(16 * 2, 2), "0F");  // Devices, open
  DesktopSession lines;
  lines.WriteFile("README.TXT", "Hello\r\n");
  lines.Run("click:5,6 wait:100");
  EXPECT_EQ(lines.run().Attr(6).substr(2, 2), "30");
  DesktopSession open;
  open.WriteFile("README.TXT", "Hello\r\n");
  open.Run("click:5,6 click:5,5 click:5,5 wait:100");
  EXPECT_NE(open.run().Text(1).find("README.TXT"), std::string::npos);
  // The hint for a first look stands in the panel while nothing plays, whole, broken at
  // a word where the panel is narrower than the line.
  EXPECT_NE(lines.run().Text(13).find("│ Choose a module and press Enter to   │"),
            std::string::npos);
  EXPECT_NE(lines.run().Text(14).find("│ play it.    "), std::string::npos);

  // Three quiet minutes start the screen saver; a key brings the desktop back.
  DesktopSession quiet;
  quiet.Run("wait:181000");
  EXPECT_EQ(quiet.run().Text(2).find("File"), std::string::npos);
  DesktopSession back;
  back.Run("wait:181000 Space wait:100");
  EXPECT_NE(back.run().Text(2).find("File"), std::string::npos);
}

}  // namespace
}  // namespace desktop

namespace desktop {
namespace {

TEST(Desktop, PlayListMenuSavesAndLoads) {
  using testing::DesktopSession;
  auto screen_has = [](harness::TestRun& r, std::string_view text) {
    for (int y = 1; y <= 25; ++y) {
      if (r.Text(y).find(text) != std::string::npos) return true;
    }
    return false;
  };
  DesktopSession s;
  s.WriteFile("A.AMF", SongBytes(1, "First"));
  s.WriteFile("B.AMF", SongBytes(1, "Second"));
  // Both songs added, then the play list's menu (Space): item 6 saves it beside the program.
  s.Run("Ins Ins Tab Space End Up Enter wait:100");
  EXPECT_TRUE(screen_has(s.run(), "Play List saved."));
  EXPECT_EQ(testing::ReadHostFile(s.dir().path() / "SONAXS.LST"), "C:\\A.AMF\r\nC:\\B.AMF\r\n");

  DesktopSession t;
  t.WriteFile("A.AMF", SongBytes(1, "First"));
  t.WriteFile("SONAXS.LST", "C:\\A.AMF\r\nC:\\B.AMF\r\n");
  t.Run("Tab Space End Up Up Enter Enter wait:100");
  EXPECT_NE(t.run().Text(17).find("A.AMF"), std::string::npos);
  EXPECT_NE(t.run().Text(18).find("B.AMF"), std::string::npos);
  // Clear List (item 3), then Del on the empty list, and F2 with neither a list nor a
  // module highlighted (Ins moved the bar on): the box says so.
  DesktopSession u;
  u.WriteFile("A.AMF", SongBytes(1, "First"));
  u.Run("Ins Tab Space Down Down Enter Del F2 wait:100");
  EXPECT_EQ(u.run().Text(17).find("A.AMF"), std::string::npos);
  EXPECT_TRUE(screen_has(u.run(), "Play List is empty."));
}

}  // namespace
}  // namespace desktop
