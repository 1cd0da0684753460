// What the terminal costs the host: a full-screen redraw (every one of the 2000 cells
// changed, turned into escape sequences in memory), and an idle wait of a program with
// nothing to do in real-time mode, whose CPU time should be next to nothing.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <vector>

#include "hosts/terminal_display.h"
#include "hosts/terminal_writer.h"
#include "hosts/text_screen.h"
#include "platform/machine/machine.h"

namespace {

void FullScreenRedraw(benchmark::State& state, hosts::ColorDepth depth) {
  // Two screens that differ in every cell: characters and colours of a busy dialog.
  std::vector<uint8_t> frames[2];
  for (int f = 0; f < 2; ++f) {
    for (int i = 0; i < 80 * 25; ++i) {
      frames[f].push_back(static_cast<uint8_t>(0x20 + (i * 7 + f) % 0xDF));
      frames[f].push_back(static_cast<uint8_t>(((i / 9) * 0x11 + f * 0x35) & 0x7F));
    }
  }
  size_t bytes = 0;
  hosts::TerminalWriter writer(depth, [&](std::string_view s) { bytes += s.size(); });
  hosts::TextScreen screen;
  hosts::TextStyle style = hosts::DefaultTextStyle();
  platform::TextView view;
  int flip = 0;
  view.cells = frames[flip];
  screen.Update(view, style, writer);
  int64_t cells = 0;
  for (auto _ : state) {
    flip ^= 1;
    view.cells = frames[flip];
    cells += screen.Update(view, style, writer);
  }
  state.counters["cells"] =
      benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kAvgIterations);
  state.counters["bytes"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(FullScreenRedraw, truecolor, hosts::ColorDepth::kTrue);
BENCHMARK_CAPTURE(FullScreenRedraw, palette256, hosts::ColorDepth::k256);
BENCHMARK_CAPTURE(FullScreenRedraw, ansi16, hosts::ColorDepth::k16);

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Machine::Idle in real-time mode with terminal input that never comes (a pipe kept open):
// the host sleeps in poll(2) until the next timer tick or the idle quantum.
void IdleWait(benchmark::State& state) {
  int fds[2];
  if (pipe(fds) != 0) {
    state.SkipWithError("no pipe");
    return;
  }
  {
    hosts::TerminalInput input(fds[0], -1);
    platform::Machine machine(platform::MachineProfile{}, platform::ClockMode::kReal);
    machine.SetInput(&input);
    double cpu_start = ProcessCpuSeconds();
    for (auto _ : state) machine.Idle();
    double cpu = ProcessCpuSeconds() - cpu_start;
    state.counters["cpu_us_per_wait"] =
        benchmark::Counter(cpu * 1e6 / static_cast<double>(state.iterations()));
  }
  close(fds[0]);
  close(fds[1]);
}
BENCHMARK(IdleWait)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
