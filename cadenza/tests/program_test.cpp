// The built CADENZA started as a user or a script starts it: the host interface renders
// the time the key script waits to a WAVE file under the virtual clock, and the lines go
// to standard output as plain lines.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/testing/temp_dir.h"
#include "sound/kit/tests/amf_writer.h"
#include "sound/kit/tests/song_render.h"

namespace cadenza {
namespace {

namespace fs = std::filesystem;

TEST(CadenzaProgram, RendersTheScriptsTimeToAWaveFile) {
  platform::testing::TempDir home;
  kit::test::AmfSong song(4, 11);
  song.AddInstrument(kit::test::SineSample(1024, 16), 8363, 64);
  song.Order(song.AddPattern({{{0, 0x80, 0}, {0, 60, 64}}}));
  std::vector<uint8_t> bytes = song.Bytes();
  home.WriteFile("song.amf", std::string(bytes.begin(), bytes.end()));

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

}  // namespace
}  // namespace cadenza
