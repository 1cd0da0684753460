// Fuzz harness for what the desktop reads from outside: a play list file SONAXS.LST,
// loaded through the play list's menu and its first entry played (any bytes: long lines,
// control characters, names of nothing), and the SXENV screen-lines option. The run must
// end by its script, never by a crash.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "desktop/desktop.h"
#include "engine/engine_main.h"
#include "harness/harness.h"
#include "platform/dos/dos.h"
#include "platform/dos/program_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const int lines = desktop::ScreenLinesOption(bytes, {bytes});
  if (lines != 0 && lines != 25 && lines != 28 && lines != 43 && lines != 50) __builtin_trap();
  desktop::TaskCodeFor(bytes);

  harness::TestRun run;
  harness::TempDrive& c = run.AddDrive('C');
  static const std::string message_file = [] {
    std::string text;
    FILE* f = std::fopen(SNX_FUZZ_MESSAGES, "rb");
    if (!f) return text;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return text;
  }();
  c.dir.WriteFile("SNXMESG.OVL", message_file);
  c.dir.WriteFile("SNX300.OVL", "engine");
  c.dir.WriteFile("SONAXS.LST", bytes);
  platform::RegisterProgramFile("SNX300.OVL", engine::EngineMain);
  run.machine().Get<platform::Dos>().SetEnv("SXMODDIR", "");
  run.machine().Get<platform::Dos>().SetEnv("SXENV", bytes.substr(0, 60));
  run.SetKeys("Tab Space End Up Up Enter Enter Enter wait:10 Enter wait:10");
  run.Run(desktop::DesktopMain, {"C:\\SONAXS.EXE"});
  return 0;
}
