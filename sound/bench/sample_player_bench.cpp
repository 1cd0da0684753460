// The sample player under the real clock, as a user runs it; "cpu" is the process's
// processor time (user and system, getrusage) over the wall time.
//   Piano/0: three seconds on the player screen without a key (the loop redraws between
//     waits for a key or the BIOS tick).
//   Piano/1: a three-second note played on the 16 through the kit's mixer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "platform/dos/dos.h"
#include "platform/input/input_script.h"
#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "platform/testing/temp_dir.h"
#include "sound/bench/real_time.h"
#include "sound/output_devices.h"
#include "sound/sample_player.h"
#include "toolkit/toolkit.h"

namespace {

using sound::bench::CpuSeconds;
using sound::bench::NullSink;

void Piano(benchmark::State& state) {
  const bool note = state.range(0) != 0;
  std::string tone;
  for (int i = 0; i < 30000; ++i) tone += static_cast<char>(std::lround(90 * std::sin(i * 0.3)));
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    platform::MachineProfile profile;
    NullSink sink;
    auto machine = std::make_unique<platform::Machine>(profile, platform::ClockMode::kReal);
    machine->SetAudio(&sink);
    platform::testing::TempDir dir;
    dir.WriteFile("TONE.RAW", tone);
    machine->Get<platform::Dos>().MapDrive('C', dir.path());
    std::vector<platform::ScriptStep> steps;
    std::string error;
    platform::ParseInputScript(note ? "\"Q\" wait:3000" : "wait:3000", steps, error);
    platform::ScriptInput input(std::move(steps));
    machine->SetInput(&input);
    platform::ProgramRun run(*machine, {"BENCH.EXE"});
    run.CaptureErrors(true);
    const double cpu0 = CpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    platform::RunProgram(run, [&] {
      toolkit::InitToolkit();
      sound::OutputDeviceState& list = sound::DeviceList();
      list.sb_port = 0x220;
      list.sb_irq = 5;
      list.sb_dma = 1;
      sound::SamplePlayerRequest request;
      request.file_name = "C:\\TONE.RAW";
      request.device = "SoundBlaster ASP 16";
      request.mix_rate_hz = 22000;
      request.read_lines = [](int32_t, int count) { return std::vector<std::string>(count); };
      return sound::PlaySampleFile(request);
    });
    cpu += CpuSeconds() - cpu0;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  }
  state.counters["cpu"] = cpu / wall;
}
BENCHMARK(Piano)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
