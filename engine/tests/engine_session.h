#pragma once
// One start of the engine for the tests of its tasks: the engine's directory is drive C:
// holding the staged message file (and whatever the test adds), the input is a script, and
// afterwards the test reads the exit code, the screen and SONAXS.CFG.
//
// A script that ends while the task still waits for input ends the run with 250 and leaves
// the task's screen as it was at that moment, which is how the tests look into a dialog.
// Every mouse driver call counts as a look for input, so a task that hides the pointer
// before it draws would end before drawing the last key's effect; a short wait after the
// script's last key lets the drawing happen first.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/text.h"
#include "engine/engine_main.h"
#include "harness/harness.h"
#include "platform/dos/dos.h"

namespace engine::testing {

inline std::string ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline const std::string& EnglishMessages() {
  static const std::string bytes =
      ReadHostFile(std::filesystem::path(SNX_TEST_RUN_DIR) / "SNXMESG.OVL");
  return bytes;
}

// The configuration file with its defaults, as the engine writes it.
inline std::string DefaultConfig() {
  return "[Sonaxis]\r\n"
         "Device=PC Speaker\r\n"
         "CFreq=16000\r\n"
         "AFreq=22000\r\n"
         "Volume=64\r\n"
         "FadeSpeed=40\r\n"
         "Loop=FALSE\r\n"
         "MonoMode=FALSE\r\n"
         "SpatialSound=FALSE\r\n"
         "LowQuality=TRUE\r\n"
         "Channels=0\r\n"
         "Panning=FALSE -63 63 -63 63 -63 63 -63 63 -63 63 -63 63 -63 63 -63 63 \r\n"
         "CovoxL=888\r\n"
         "CovoxR=888\r\n"
         "SBPort=65535\r\n"
         "SBIrq=7\r\n"
         "SBDMA=1\r\n"
         "SXMode=0\r\n"
         "Image=\r\n"
         "MIDIProg=Midi Master\r\n"
         "MIDI=2 1 0 0 10 0 0 50 2 11 0 \r\n"
         "LzModFilter=\r\n";
}

// The default file with some lines replaced ("Volume=254" ...).
inline std::string ConfigWith(const std::vector<std::string>& lines) {
  std::string file = DefaultConfig();
  for (const std::string& line : lines) {
    const size_t at = file.find("\n" + line.substr(0, line.find('=')) + "=") + 1;
    file.replace(at, file.find('\r', at) - at, line);
  }
  return file;
}

// The value of key in a configuration file's text ("" when it is missing).
inline std::string ConfigValue(const std::string& file, const std::string& key) {
  const std::string start = "\n" + key + "=";
  const size_t at = file.find(start);
  if (at == std::string::npos) return {};
  const size_t from = at + start.size();
  return file.substr(from, file.find('\r', from) - from);
}

// A script of key pressed times times, each followed by a blank.
inline std::string Repeat(const std::string& key, int times) {
  std::string keys;
  for (int i = 0; i < times; ++i) keys += key + " ";
  return keys;
}

// The desktop a menu dialog opens on: a blue screen with the menu bar on row 2 (black on
// light grey) whose titles are File at column 3, Setup at 17, Devices at 24 and MIDI at 33.
inline platform::ScreenFile MenuBarScreen() {
  platform::ScreenFile screen;
  screen.chars.assign(80 * 25, 0xB0);
  screen.attrs.assign(80 * 25, 0x17);
  const std::string bar = common::PadRight("  File          Setup  Devices  MIDI", 80);
  for (int x = 0; x < 80; ++x) {
    screen.chars[80 + x] = static_cast<uint8_t>(bar[x]);
    screen.attrs[80 + x] = 0x70;
  }
  return screen;
}

class EngineSession {
 public:
  explicit EngineSession(std::string_view profile = {}) : run_(profile), c_(run_.AddDrive('C')) {
    c_.dir.WriteFile("SNXMESG.OVL", EnglishMessages());
    run_.machine().Get<platform::Dos>().SetEnv("TMP", "");
  }

  harness::TestRun& run() { return run_; }
  void SetScreen(const platform::ScreenFile& screen) { run_.SetScreen(screen); }
  // The LZMOD filter list staged beside the engine.
  void AddLzmodList() {
    WriteFile("SNXMDFMT.OVL",
              ReadHostFile(std::filesystem::path(SNX_TEST_RUN_DIR) / "SNXMDFMT.OVL"));
  }
  const platform::testing::TempDir& dir() const { return c_.dir; }
  void WriteFile(std::string_view name, std::string_view bytes) { c_.dir.WriteFile(name, bytes); }
  // SONAXS.CFG made of the defaults with some lines replaced.
  void WriteConfig(const std::vector<std::string>& lines) {
    WriteFile("SONAXS.CFG", ConfigWith(lines));
  }
  std::string Config() const { return c_.dir.ReadFile("SONAXS.CFG"); }
  std::string Config(const std::string& key) const { return ConfigValue(Config(), key); }

  // Runs the engine as C:\SNX300.OVL with args and the key script; returns the exit code.
  int Run(std::vector<std::string> args, std::string_view keys) {
    EXPECT_TRUE(run_.SetKeys(std::string(keys) + " wait:100")) << run_.setup_error();
    args.insert(args.begin(), "C:\\SNX300.OVL");
    return run_.Run(EngineMain, args);
  }

  // Screen cells: row text as code page 437 bytes, and one attribute.
  std::string Chars(int row) { return run_.Chars(row); }
  std::string Chars(int col, int row, int count) { return Chars(row).substr(col - 1, count); }
  int Attr(int col, int row) { return run_.Screen().Attr(col, row); }

 private:
  harness::TestRun run_;
  harness::TempDrive& c_;
};

constexpr int kScriptExhausted = 250;

}  // namespace engine::testing
