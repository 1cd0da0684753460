// Speed of the sample output layer on one core.
//   Virtual/N: one second of 22 kHz output on device N (1 PC speaker, 3 Covox, 5 the DSP's
//     direct output: one timer interrupt per sample; 6 the DMA ring: one interrupt per
//     block), emulated under the virtual clock. "realtime" says how many seconds of sound
//     one second of work makes.
//   RealTime/N: three seconds played under the real clock, as a program plays; "cpu" is
//     the process's processor time (user and system, getrusage) over the wall time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "common/large_buffer.h"
#include "harness/harness.h"
#include "platform/machine/run.h"
#include "sound/bench/real_time.h"
#include "sound/output_devices.h"
#include "sound/sample_output.h"
#include "sound/tests/sine_source.h"

namespace {

using sound::bench::CpuSeconds;
using sound::bench::NullSink;

constexpr const char* kProfile = "sound=sb16:220:7:1:5";

// Plays seconds of a sine on device `number` in the current run.
void Play(int number, double seconds) {
  sound::RegisterDevices();
  sound::OutputDeviceState& list = sound::DeviceList();
  list.sb_irq = 7;
  sound::SelectDevice(list, sound::DeviceByNumber(list, number));
  sound::testing::SineSource source(400, 22000);
  source.Attach(50);
  sound::OutputClient& c = sound::Client();
  platform::FarPtr ring;
  common::HugeGetMem(ring, 2 * sound::kRingBytes);
  if ((ring.Linear() & 0xFFFF) + sound::kRingBytes > 0x10000) {
    const uint32_t linear = (ring.Linear() | 0xFFFF) + 1;
    ring = {static_cast<uint16_t>(linear >> 4), static_cast<uint16_t>(linear & 0xF)};
  }
  c.dma_ring = ring;
  c.dma_ring_end = static_cast<uint16_t>(ring.offset + sound::kRingBytes);
  platform::Machine& pc = platform::Pc();
  const int64_t until = pc.now_ns() + static_cast<int64_t>(seconds * 1e9);
  sound::StartOutput();
  while (pc.now_ns() < until) pc.Idle();
  sound::StopOutput();
}

void Virtual(benchmark::State& state) {
  const int number = static_cast<int>(state.range(0));
  for (auto _ : state) {
    harness::TestRun run(kProfile);
    run.Run([&] {
      Play(number, 1.0);
      return 0;
    });
  }
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(Virtual)->Arg(1)->Arg(3)->Arg(5)->Arg(6)->Unit(benchmark::kMillisecond);

void RealTime(benchmark::State& state) {
  const int number = static_cast<int>(state.range(0));
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    platform::MachineProfile profile;
    std::string error;
    platform::ParseMachineProfile(kProfile, profile, error);
    NullSink sink;
    auto machine = std::make_unique<platform::Machine>(profile, platform::ClockMode::kReal);
    machine->SetAudio(&sink);
    platform::ProgramRun run(*machine, {"BENCH.EXE"});
    const double cpu0 = CpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    platform::RunProgram(run, [&] {
      Play(number, 3.0);
      return 0;
    });
    cpu += CpuSeconds() - cpu0;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  }
  state.counters["cpu"] = cpu / wall;
}
BENCHMARK(RealTime)->Arg(1)->Arg(6)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
