// A full-screen shadowed window opened and closed (its frame 78 x 24, so that the shadow
// takes the last row and the last two columns), and one run of a 20-item pick list that
// draws its items, paints the bar, takes one key and ends: the work of one frame of a menu.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "toolkit/pick_list.h"
#include "toolkit/screen.h"
#include "toolkit/windows.h"

namespace {

// Runs body on a fresh machine as the program, with the window colours set.
template <class Body>
void OnMachine(benchmark::State& state, Body body) {
  platform::Machine machine(platform::MachineProfile{}, platform::ClockMode::kVirtual);
  platform::ProgramRun run(machine, {"C:\\BENCH.EXE"});
  platform::RunProgram(run, [&] {
    toolkit::InitScreen();
    toolkit::SetColors(0x1F1F1F07, 0x000F1E17, 0);
    body(machine);
    return 0;
  });
}

void BM_FullScreenShadowedWindow(benchmark::State& state) {
  OnMachine(state, [&](platform::Machine&) {
    for (auto _ : state) {
      toolkit::OpenWindow(1, 1, 74, 22, " Full screen ", toolkit::kDoubleFrame,
                          toolkit::kTitleTopCentre, 2, true);
      toolkit::CloseWindow();
    }
  });
}
BENCHMARK(BM_FullScreenShadowedWindow)->Unit(benchmark::kMicrosecond);

void BM_PickListFrame(benchmark::State& state) {
  OnMachine(state, [&](platform::Machine& machine) {
    toolkit::CellTable items;
    toolkit::NewCellTable(items, 20, 1, 30);
    for (int i = 1; i <= 20; ++i) {
      toolkit::SetMenuItem(items, i,
                           "Item ~" + std::string(1, static_cast<char>('A' + i - 1)) + " number " +
                               std::to_string(i) + "/tF" + std::to_string(i),
                           i % 7 == 0);
    }
    toolkit::OpenWindow(20, 2, 30, 20, " Menu ", toolkit::kDoubleFrame, toolkit::kTitleTopCentre, 2,
                        true);
    uint8_t current = 1;
    for (auto _ : state) {
      machine.PushKey(0x5000);  // Down
      machine.PushKey(0x1C0D);  // Enter
      benchmark::DoNotOptimize(toolkit::RunPickList(items, 20, current));
    }
    toolkit::CloseWindow();
    toolkit::FreeCellTable(items);
  });
}
BENCHMARK(BM_PickListFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
