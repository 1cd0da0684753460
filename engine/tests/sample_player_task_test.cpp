// Codes "6" and "7" as the desktop starts them: the configured device and mixing rate
// reach the sample player, its result is the exit code, and the title bar is put back.
#include <gtest/gtest.h>

#include <string>

#include "engine/tests/engine_session.h"

namespace engine {
namespace {

using testing::EngineSession;

TEST(SamplePlayerTask, DeviceRateAndResultThroughTheEngine) {
  // A mono 8-bit WAVE file of 400 silent bytes at 11025 Hz, and a stereo 16-bit one.
  auto wave = [](char channels, char bits) {
    std::string f = "RIFF....WAVEfmt " + std::string("\x10\0\0\0\1\0", 6) + channels +
                    std::string("\0\x11\x2B\0\0\x11\x2B\0\0\1\0", 11) + bits +
                    std::string("\0data\x90\1\0\0", 9);
    return f + std::string(400, '\x80');
  };
  struct Case {
    const char* code;
    const char* file;
    std::string bytes;
    const char* device;
    int exit_code;
    const char* rate_shown;  // the note rate at (16, 4) when the player ran
  };
  const Case cases[] = {
      {"7", "S.WAV", wave(1, 8), "PC Speaker", 200, nullptr},
      {"6", "S.RAW", std::string(400, '\x80'), "SoundBlaster ASP 16", 0, "8800 "},
      {"71", "S.WAV", wave(1, 8), "SoundBlaster Pro", 0, "11025"},
      {"7", "S.WAV", wave(2, 16), "SoundBlaster", 202, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + c.device);
    EngineSession s;
    s.WriteConfig({std::string("Device=") + c.device, "AFreq=16000", "SBPort=544", "SBIrq=5"});
    s.WriteFile(c.file, c.bytes);
    // The player's screen is looked at when the script runs out; then again with Esc.
    if (c.rate_shown != nullptr) {
      EXPECT_EQ(s.Run({c.code, std::string("C:\\") + c.file}, ""), testing::kScriptExhausted);
      EXPECT_EQ(s.Chars(16, 4, 5), c.rate_shown);
      EXPECT_EQ(s.Chars(71, 3, 5), "16000");
      EXPECT_EQ(s.Chars(16, 6, 1), "#");
    }
    EngineSession again;
    again.WriteConfig({std::string("Device=") + c.device, "SBPort=544", "SBIrq=5"});
    again.WriteFile(c.file, c.bytes);
    EXPECT_EQ(again.Run({c.code, std::string("C:\\") + c.file}, "Esc"), c.exit_code);
    if (c.exit_code == 0) {  // the title bar without the file's name
      EXPECT_NE(again.Chars(1).find("Sonaxis"), std::string::npos);
      EXPECT_EQ(again.Chars(1).find("S."), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace engine
