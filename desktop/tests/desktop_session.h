#pragma once
// The desktop on the harness: drive C: holds the message file, the engine's program file
// (its main is registered as the desktop's main.cpp registers it) and whatever the test
// adds; the desktop starts as C:\SONAXS.EXE in C:\.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/desktop.h"
#include "engine/engine_main.h"
#include "harness/harness.h"
#include "platform/dos/dos.h"
#include "platform/dos/program_files.h"
#include "sound/kit/testing/amf_writer.h"

namespace desktop::testing {

inline std::string ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A song of `orders` orders of one pattern at speed 1 (1.28 s an order), a looping tone
// on each channel from its first row.
inline std::vector<uint8_t> SongBytes(int orders, std::string_view name = "test song") {
  kit::test::AmfSong song(4);
  song.file().name = std::string(name);
  const int ins = song.AddInstrument(kit::test::SineSample(2000, 40));
  std::vector<std::vector<kit::test::AmfEvent>> columns(4);
  for (int c = 0; c < 4; ++c) {
    columns[c] = {{0, 0x80, uint8_t(ins - 1)}, {0, uint8_t(48 + c * 4), 64}, {0, 0x81, 1}};
  }
  const int pattern = song.AddPattern(columns);
  for (int i = 0; i < orders; ++i) song.Order(pattern);
  return song.Bytes();
}

class DesktopSession {
 public:
  explicit DesktopSession(std::string_view profile = {}) : run_(profile), c_(run_.AddDrive('C')) {
    const std::filesystem::path run_dir = SNX_TEST_RUN_DIR;
    c_.dir.WriteFile("SNXMESG.OVL", ReadHostFile(run_dir / "SNXMESG.OVL"));
    c_.dir.WriteFile("SNX300.OVL", "engine");
    platform::RegisterProgramFile("SNX300.OVL", engine::EngineMain);
    dos().SetEnv("TMP", "");
    dos().SetEnv("SXMODDIR", "");
    dos().SetEnv("SXENV", "");
  }

  harness::TestRun& run() { return run_; }
  platform::Dos& dos() { return run_.machine().Get<platform::Dos>(); }
  const platform::testing::TempDir& dir() const { return c_.dir; }
  void WriteFile(std::string_view name, std::string_view bytes) { c_.dir.WriteFile(name, bytes); }
  void WriteFile(std::string_view name, const std::vector<uint8_t>& bytes) {
    c_.dir.WriteFile(name, std::string(bytes.begin(), bytes.end()));
  }

  int Run(std::string_view keys, std::vector<std::string> args = {}) {
    EXPECT_TRUE(run_.SetKeys(keys)) << run_.setup_error();
    args.insert(args.begin(), "C:\\SONAXS.EXE");
    return run_.Run(desktop::DesktopMain, args);
  }

 private:
  harness::TestRun run_;
  harness::TempDrive& c_;
};

}  // namespace desktop::testing
