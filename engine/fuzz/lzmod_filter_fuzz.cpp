// Fuzz harness of the LZMOD filter list SNXMDFMT.OVL. The first byte chooses how the list is
// left: its low five bits move the bar down that many entries, its top bit leaves with Esc
// instead of Enter; the rest is the file. The list is read, shown and picked through the
// toolkit on a fresh virtual PC. Whatever the file holds, the chosen filter is at most three
// characters and Esc leaves none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/engine_state.h"
#include "engine/lzmod_filter.h"
#include "engine/player_settings.h"
#include "harness/harness.h"
#include "toolkit/input.h"
#include "toolkit/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int downs = data[0] & 0x1F;
  const bool esc = (data[0] & 0x80) != 0;
  std::string keys;
  for (int i = 0; i < downs; ++i) keys += "Down ";
  keys += esc ? "Esc" : "Enter";

  harness::TestRun run;
  harness::TempDrive& c = run.AddDrive('C');
  c.dir.WriteFile(engine::kLzmodListName,
                  std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  if (!run.ok() || !run.SetKeys(keys)) std::abort();

  bool returned = false;
  std::string filter;
  run.Run(
      [&] {
        engine::EngineState& engine = engine::Engine();
        engine.program_dir = "C:\\";
        engine.settings.lz_mod_filter = "OLD";
        toolkit::InitMouse();
        toolkit::InitScreen();
        engine::ChooseLzmodFilter();
        filter = engine.settings.lz_mod_filter;
        returned = true;
        return 0;
      },
      {"C:\\SNX300.OVL"});
  if (returned && (filter.size() > engine::kMaxLzModFilter || (esc && !filter.empty()))) {
    std::abort();
  }
  return 0;
}
