// What one frame of the window costs: the renderer's picture of a mode (640 x 480 planar,
// 320 x 200 x 256, 80 x 50 text) and a whole present into a 1280 x 960 window (render,
// compare, scale into the window surface, show) with the whole picture changed every
// frame, and with one row changed. The window opens on
// the X server of DISPLAY when there is one, else on SDL's dummy driver (SDL_VIDEODRIVER
// chooses otherwise).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "hosts/sdl_display.h"
#include "platform/machine/machine.h"
#include "platform/video/video_output.h"

namespace {

std::unique_ptr<platform::Machine> MachineIn(uint8_t mode, const std::string& settings = "") {
  platform::MachineProfile profile;
  std::string error;
  platform::ParseMachineProfile(settings, profile, error);
  auto m = std::make_unique<platform::Machine>(profile, platform::ClockMode::kVirtual);
  platform::Regs r;
  r.ax = mode;
  m->Int(0x10, r);
  for (uint32_t a = 0; a < 0x10000; ++a)
    m->memory().Write8(0xA0000 + a, static_cast<uint8_t>(a * 37 >> 3));
  for (uint32_t a = 0; a < 80 * 50 * 2; ++a)
    m->memory().Write8(0xB8000 + a, static_cast<uint8_t>(a * 13));
  return m;
}

void BM_Render(benchmark::State& state, uint8_t mode, const char* settings) {
  auto m = MachineIn(mode, settings);
  platform::GraphicsView view;
  for (auto _ : state) {
    m->video_output()->Render(view);
    benchmark::DoNotOptimize(view.rgb.data());
  }
  state.SetLabel(std::to_string(view.width) + "x" + std::to_string(view.height));
}
BENCHMARK_CAPTURE(BM_Render, mode12h, 0x12, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, mode13h, 0x13, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, text80x50, 0x03, "rows=50")->Unit(benchmark::kMillisecond);

// whole: every row changes each frame (the pixel mask flips); else one byte does.
void BM_PresentFrame(benchmark::State& state, uint8_t mode, const char* settings, bool whole) {
  const char* display = getenv("DISPLAY");
  if (!getenv("SDL_VIDEODRIVER") && !(display && *display)) setenv("SDL_VIDEODRIVER", "dummy", 1);
  auto m = MachineIn(mode, settings);
  hosts::WindowHost host;
  std::string error;
  if (!hosts::OpenSdlDisplay(*m, host, error, {1280, 960, 0, 0})) {
    state.SkipWithError(error.c_str());
    return;
  }
  uint8_t v = 0;
  for (auto _ : state) {
    ++v;
    if (whole) {
      m->Out8(0x3C6, (v & 1) ? 0xFE : 0xFF);
    } else {
      m->memory().Write8(mode == 3 ? 0xB8000 : 0xA0000, v);
    }
    host.display->Present(*m);
  }
  const char* driver = getenv("SDL_VIDEODRIVER");
  state.SetLabel(driver ? driver : "x11");
}
BENCHMARK_CAPTURE(BM_PresentFrame, mode12h_whole, 0x12, "", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PresentFrame, mode13h_whole, 0x13, "", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PresentFrame, text80x50_whole, 0x03, "rows=50", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PresentFrame, mode13h_one_row, 0x13, "", false)->Unit(benchmark::kMillisecond);

}  // namespace
