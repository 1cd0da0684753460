// The built SONAXS through the host interface, in a directory holding it, the engine and
// the message file: a song played into a WAVE file with pause, skip and the next song of
// the play list; the engine's tasks and the menu bar walk and the screen given back.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/tests/test_files.h"
#include "platform/testing/audio_capture.h"
#include "platform/testing/temp_dir.h"
#include "platform/video/screen_file.h"

namespace {

namespace fs = std::filesystem;

using desktop::testing::ReadHostFile;

std::string Song(int orders, const std::string& name) {
  const std::vector<uint8_t> bytes = desktop::testing::SongBytes(orders, name);
  return std::string(bytes.begin(), bytes.end());
}

struct Session {
  int status = -1;
  platform::ScreenFile screen;
  std::vector<int16_t> sound;  // stereo frames of the WAVE file's data chunk
};

class SonaxsProgram : public ::testing::Test {
 protected:
  SonaxsProgram() {
    const fs::path run_dir = SNX_TEST_RUN_DIR;
    for (const char* name : {"SONAXS", "SNX300.OVL", "SNXMESG.OVL", "SNXMDFMT.OVL"}) {
      fs::copy_file(run_dir / name, dir_ / name);
    }
    fs::create_directories(dir_ / "mods");
    dir_.WriteFile("mods/ONE.AMF", Song(2, "First Song"));
    dir_.WriteFile("mods/TWO.AMF", Song(2, "Second Song"));
    dir_.WriteFile("mods/README.TXT", "Sonaxis\r\n");
  }

  Session Run(const std::string& keys, const std::string& machine = {}) {
    const std::string command = "cd '" + dir_.path().string() +
                                "' && env -u TMP SNX_DISPLAY=headless SNX_AUDIO=wav:out.wav "
                                "SNX_SCREEN_OUT=out.json SXMODDIR=mods SNX_MACHINE='" +
                                machine + "' SNX_KEYS='" + keys + "' ./SONAXS 2> err.txt";
    Session s;
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status));
    s.status = WEXITSTATUS(status);
    std::string error;
    EXPECT_TRUE(platform::ReadScreenFile(dir_ / "out.json", s.screen, error)) << error;
    const std::string wave = ReadHostFile(dir_ / "out.wav");
    size_t at = wave.find("data");
    if (at != std::string::npos && at + 8 <= wave.size()) {
      const size_t bytes =
          std::min<size_t>(wave.size() - at - 8,
                           uint32_t(uint8_t(wave[at + 4]) | uint8_t(wave[at + 5]) << 8 |
                                    uint8_t(wave[at + 6]) << 16 | uint8_t(wave[at + 7]) << 24));
      s.sound.resize(bytes / 2);
      std::memcpy(s.sound.data(), wave.data() + at + 8, s.sound.size() * 2);
    }
    return s;
  }

  // The left channel's loudness about its mean over [from_s, to_s).
  static double Level(const std::vector<int16_t>& stereo, double from_s, double to_s) {
    return platform::testing::SideLevel(stereo, from_s, to_s);
  }

  static std::string Row(const platform::ScreenFile& screen, int row) {
    return std::string(screen.chars.begin() + (row - 1) * screen.cols,
                       screen.chars.begin() + row * screen.cols);
  }

  platform::testing::TempDir dir_;
};

TEST_F(SonaxsProgram, PlaysAPlayListIntoTheWaveFile) {
  // Down to ONE.AMF ("..", ONE.AMF, README.TXT, TWO.AMF), both songs on the play list
  // (Ins adds and moves down), played from its first entry: pause and go on, skip to the second
  // position, then the second song at the first one's end. Each song lasts 2.56 s.
  const Session s =
      Run("Down Ins Down Ins Tab Enter wait:500 Space wait:500 Space wait:200 Right wait:2500 "
          "Alt-X \"y\"");
  EXPECT_EQ(s.status, 0) << ReadHostFile(dir_ / "err.txt");
  ASSERT_GT(s.sound.size(), 44100u * 2 * 3);
  EXPECT_GT(Level(s.sound, 0.1, 0.4), 500);  // playing
  EXPECT_LT(Level(s.sound, 0.6, 0.9), 5);    // paused
  EXPECT_GT(Level(s.sound, 1.1, 1.3), 500);  // going on
  // After the skip the first song ends about 1.3 s later; the second plays on.
  EXPECT_GT(Level(s.sound, 3.0, 3.5), 500);
  EXPECT_EQ(Row(s.screen, 1).find("Sonaxis"), std::string::npos);  // the screen cleared
}

TEST_F(SonaxsProgram, EngineTasksAndTheMenuBarGiveTheDesktopBack) {
  // README.TXT highlighted ("..", ONE.AMF, README.TXT).
  const Session start = Run("Down Down wait:100");
  EXPECT_EQ(start.status, 250);
  EXPECT_NE(Row(start.screen, 2).find("File   Setup   Devices   MIDI"), std::string::npos);
  // The text viewer through the engine, and the menu bar walked round through the engine's
  // dialogs: afterwards the same screen cell for cell.
  for (const char* keys : {"Down Down F3 wait:100 Esc wait:100",
                           "Down Down F10 Right Right Right Right Left Left Left Left Esc wait:100",
                           "Down Down Alt-D Right Right Esc wait:100"}) {
    const Session after = Run(keys);
    EXPECT_EQ(after.status, 250) << keys;
    for (int row = 1; row <= 25; ++row)
      EXPECT_EQ(Row(after.screen, row), Row(start.screen, row)) << keys;
    EXPECT_TRUE(after.screen.attrs == start.screen.attrs) << keys;
  }
  // An engine result of 208 (no VGA for a picture) shows line 123's text.
  dir_.WriteFile("mods/A.GIF", "GIF87a");
  const Session ega = Run("Down F3 wait:100", "video=ega");  // A.GIF sorts first
  bool shown = false;
  for (int row = 1; row <= 25; ++row)
    shown |= Row(ega.screen, row).find("VGA card not installed.") != std::string::npos;
  EXPECT_TRUE(shown);
}

}  // namespace
