// The built CADENZA started as a user or a script starts it: the host interface renders
// the time the key script waits to a WAVE file under the virtual clock, and the lines go
// to standard output as plain lines.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/testing/shell.h"
#include "platform/testing/temp_dir.h"
#include "sound/kit/testing/amf_writer.h"
#include "sound/kit/tests/song_render.h"

namespace cadenza {
namespace {

namespace fs = std::filesystem;

using platform::testing::Shell;

std::string SongBytes() {
  kit::test::AmfSong song(4, 11);
  song.AddInstrument(kit::test::SineSample(1024, 16), 8363, 64);
  song.Order(song.AddPattern({{{0, 0x80, 0}, {0, 60, 64}}}));
  std::vector<uint8_t> bytes = song.Bytes();
  return std::string(bytes.begin(), bytes.end());
}

TEST(CadenzaProgram, RendersTheScriptsTimeToAWaveFile) {
  platform::testing::TempDir home;
  home.WriteFile("song.amf", SongBytes());

  const std::string command = "cd '" + home.path().string() +
                              "' && env SNX_AUDIO=wav:out.wav SNX_CLOCK=virtual "
                              "SNX_KEYS='wait:3000 Esc' '" SNX_TEST_RUN_DIR
                              "/CADENZA' song.amf >stdout.txt 2>stderr.txt </dev/null";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << home.ReadFile("stderr.txt");
  std::string out = home.ReadFile("stdout.txt");
  EXPECT_TRUE(out.starts_with("CADENZA v1.04")) << out;
  EXPECT_TRUE(out.ends_with("Playing... Press <ESC> to exit\n\nMusic Stopped.\n")) << out;
  EXPECT_EQ(out.find('\r'), std::string::npos);  // no status line into a file

  kit::test::Pcm wav = kit::test::ReadPcm(home.path() / "out.wav", 44100, 2);
  double seconds = double(wav.frames()) / 44100;
  EXPECT_GT(seconds, 3.0);
  EXPECT_LT(seconds, 3.5);
  // The note from half a second to the end of the wait, at the pitch its base rate gives.
  double hz = kit::test::PitchHz(wav, 22050, 3 * 44100);
  EXPECT_NEAR(hz, 8363.0 / 16, 8363.0 / 16 * 0.005);
  EXPECT_GT(kit::test::Level(wav, 22050, 3 * 44100), 1000);
}

// In a real terminal (a tmux pane of its own server): the lines stay in the pane, the
// status line counts under "Playing...", Esc typed on the keyboard ends the playing, the
// status line is gone and the terminal's modes are as before. Skipped without tmux.
TEST(CadenzaProgram, EscFromTheKeyboardEndsItAndGivesTheTerminalBack) {
  if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  platform::testing::TempDir home;
  home.WriteFile("song.amf", SongBytes());
  fs::path script =
      home.WriteFile("run.sh", "cd '" + home.path().string() +
                                   "'\n"
                                   "unset SNX_KEYS SNX_INPUT SNX_DISPLAY SNX_CLOCK SNX_MACHINE\n"
                                   "stty -g > before\n"
                                   "SNX_AUDIO=null '" SNX_TEST_RUN_DIR
                                   "/CADENZA' song.amf\n"
                                   "echo EXIT=$?\n"
                                   "stty -g > after\n"
                                   "sleep 600\n");
  const std::string tmux = "env -u TMUX tmux -S '" + (home.path() / "tmux.sock").string() + "' ";
  Shell(tmux + "-f /dev/null new-session -d -s t -x 100 -y 30 'sh " + script.string() +
        "' \\; set-option -g status off");
  auto wait_for = [&](const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      if (Shell(tmux + "capture-pane -p -t t").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  };
  EXPECT_TRUE(wait_for("Playing... Press <ESC> to exit"));
  EXPECT_TRUE(wait_for("Order 1/1 - Row 1"));  // the status line moves on
  Shell(tmux + "send-keys -t t Up Escape");
  EXPECT_TRUE(wait_for("EXIT=0"));
  std::string pane = Shell(tmux + "capture-pane -p -t t");
  for (int i = 0; i < 50 && home.ReadFile("after").empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  Shell(tmux + "kill-server");
  EXPECT_NE(pane.find("Music Stopped."), std::string::npos) << pane;
  EXPECT_EQ(pane.find("Order 1/1"), std::string::npos) << pane;  // cleared before the end
  EXPECT_NE(pane.find("Sound Card  : SoundBlaster 16 v4.05"), std::string::npos) << pane;
  EXPECT_FALSE(home.ReadFile("before").empty());
  EXPECT_EQ(home.ReadFile("after"), home.ReadFile("before"));
}

}  // namespace
}  // namespace cadenza
