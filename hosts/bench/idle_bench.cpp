// What a program waiting for a key costs the host in each display while nothing changes:
// a real-time machine whose program polls the keyboard (as int 16h does), input that
// never comes (a pipe kept open, or a window nobody touches), for two seconds of wall
// time. The figure is the process's CPU time as a share of one core; the goal is under
// 0.5 %. The window opens on the X server of DISPLAY when there is one, else on SDL's
// dummy driver.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "hosts/sdl_display.h"
#include "hosts/terminal_display.h"
#include "platform/machine/machine.h"

namespace {

enum class Shows { kDialog, kDialogWithCursor, kPicture };

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A dialog's screen (cursor hidden, as menus have it, or shown, as line input has it) or
// a 256-colour picture.
void Prepare(platform::Machine& m, Shows shows) {
  platform::Regs r;
  r.ax = shows == Shows::kPicture ? 0x13 : 0x03;
  m.Int(0x10, r);
  if (shows == Shows::kPicture) {
    for (uint32_t a = 0; a < 320 * 200; ++a)
      m.memory().Write8(0xA0000 + a, static_cast<uint8_t>(a));
    return;
  }
  for (uint32_t a = 0; a < 80 * 25; ++a) {
    m.memory().Write8(0xB8000 + a * 2, static_cast<uint8_t>('A' + a % 26));
    m.memory().Write8(0xB8001 + a * 2, static_cast<uint8_t>(0x1F + (a / 80) % 3 * 0x10));
  }
  r.ax = 0x0100;
  r.cx = shows == Shows::kDialogWithCursor ? 0x0607 : 0x2000;
  m.Int(0x10, r);
}

// Polls the keyboard for the benchmark's time and reports CPU per wall second, from the
// moment the screen has been shown once.
void WaitForAKey(benchmark::State& state, platform::Machine& m) {
  m.Present();
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    double cpu_start = ProcessCpuSeconds();
    auto start = std::chrono::steady_clock::now();
    auto end = start + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) m.PumpInput(true);
    cpu += ProcessCpuSeconds() - cpu_start;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["cpu_percent_of_a_core"] = 100.0 * cpu / wall;
}

void IdleInTerminal(benchmark::State& state, Shows shows, hosts::ColorDepth depth) {
  int in[2];
  if (pipe(in) != 0) {
    state.SkipWithError("no pipe");
    return;
  }
  int null_fd = open("/dev/null", O_WRONLY);
  {
    platform::Machine m(platform::MachineProfile{}, platform::ClockMode::kReal);
    hosts::TerminalDisplay display(null_fd, nullptr, depth);
    display.SetFixedSize(80, 25);
    hosts::TerminalInput input(in[0], -1);
    m.SetDisplay(&display);
    m.SetInput(&input);
    Prepare(m, shows);
    WaitForAKey(state, m);
  }
  close(null_fd);
  close(in[0]);
  close(in[1]);
}
BENCHMARK_CAPTURE(IdleInTerminal, dialog, Shows::kDialog, hosts::ColorDepth::kTrue)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(IdleInTerminal, dialog_cursor, Shows::kDialogWithCursor, hosts::ColorDepth::kTrue)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(IdleInTerminal, picture_truecolor, Shows::kPicture, hosts::ColorDepth::kTrue)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(IdleInTerminal, picture_256, Shows::kPicture, hosts::ColorDepth::k256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void IdleInWindow(benchmark::State& state, Shows shows) {
  const char* display = getenv("DISPLAY");
  if (!getenv("SDL_VIDEODRIVER") && !(display && *display)) setenv("SDL_VIDEODRIVER", "dummy", 1);
  platform::Machine m(platform::MachineProfile{}, platform::ClockMode::kReal);
  hosts::WindowHost host;
  std::string error;
  if (!hosts::OpenSdlDisplay(m, host, error, {1280, 960, 0, 0})) {
    state.SkipWithError(error.c_str());
    return;
  }
  m.SetDisplay(host.display.get());
  m.SetInput(host.input.get());
  Prepare(m, shows);
  WaitForAKey(state, m);
  const char* driver = getenv("SDL_VIDEODRIVER");
  state.SetLabel(driver ? driver : "x11");
}
BENCHMARK_CAPTURE(IdleInWindow, dialog, Shows::kDialog)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(IdleInWindow, dialog_cursor, Shows::kDialogWithCursor)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(IdleInWindow, picture, Shows::kPicture)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
