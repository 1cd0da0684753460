#pragma once
// The desktop on the harness: drive C: holds the message file, the engine's program file
// (its main is registered as the desktop's main.cpp registers it) and whatever the test
// adds; the desktop starts as C:\SONAXS.EXE in C:\.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/desktop.h"
#include "desktop/tests/test_files.h"
#include "engine/engine_main.h"
#include "harness/harness.h"
#include "platform/dos/dos.h"
#include "platform/dos/program_files.h"

namespace desktop::testing {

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
