// One second of 22 kHz sound emulated under the virtual clock, against real time: through
// the Sound Blaster's DMA ring (one interrupt per block), through per-sample port writes
// from the timer interrupt (a printer-port DAC, the DSP's direct output), and a second of
// silence. The counter "x_real_time" is emulated seconds per second of the host.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>

#include "platform/machine/machine.h"
#include "platform/sound/audio_mixer.h"
#include "platform/testing/sound_card.h"

namespace platform {
namespace {

// Takes the frames as a real sink would, so that everything is rendered.
class SumSink : public AudioSink {
 public:
  void Write(std::span<const int16_t> s) override {
    for (int16_t v : s) sum_ += v;
  }
  int64_t sum_ = 0;
};

std::unique_ptr<Machine> MakeMachine(const char* settings) {
  MachineProfile p;
  std::string error;
  ParseMachineProfile(settings, p, error);
  return std::make_unique<Machine>(p, ClockMode::kVirtual);
}

uint8_t SineByte(int64_t n, double rate) {
  return static_cast<uint8_t>(std::lround(
      128 + 100 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(n) / rate)));
}

void Report(benchmark::State& state) {
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DmaRing(benchmark::State& state) {
  auto m = MakeMachine("sound=sb16:220:5:1:5");
  SumSink sink;
  m->SetAudio(&sink);
  testing::SbCard card(*m, 0x220);
  card.Reset();
  constexpr uint32_t kRing = 0x20000, kHalf = 2048;
  int64_t n = 0;
  int half = 0;
  const auto fill = [&](int which) {
    for (uint32_t i = 0; i < kHalf; ++i)
      m->memory().Write8(kRing + which * kHalf + i, SineByte(n++, 22050));
  };
  fill(0);
  fill(1);
  m->SetVector(0x0D, m->InstallHandler([&](Regs&) {
    m->In8(0x22E);
    fill(half);
    half ^= 1;
    m->Out8(0x20, 0x20);
  }));
  m->Out8(0x21, static_cast<uint8_t>(m->In8(0x21) & ~0x20));
  testing::ProgramDma(*m, 1, kRing, 2 * kHalf);
  for (uint8_t b : {0x41, 0x56, 0x22, 0xC6, 0x00, 0xFF, 0x07}) card.Write(b);
  for (auto _ : state) m->Wait(kNsPerSecond);
  benchmark::DoNotOptimize(sink.sum_);
  Report(state);
}
BENCHMARK(BM_DmaRing)->Unit(benchmark::kMillisecond);

// The timer at 22 095 Hz, each interrupt writing one sample: to a printer port, or by the
// DSP's direct-output command with its status polls.
void BM_PerSamplePorts(benchmark::State& state) {
  const bool dsp = state.range(0) == 1;
  auto m = MakeMachine("sound=sb:220:7:1;lpt=378");
  SumSink sink;
  m->SetAudio(&sink);
  testing::SbCard card(*m, 0x220);
  card.Reset();
  card.Write(0xD1);
  int64_t n = 0;
  m->SetVector(0x08, m->InstallHandler([&](Regs&) {
    const uint8_t b = SineByte(n++, 22095);
    if (dsp) {
      for (int i = 0; i < 99 && (m->In8(0x22C) & 0x80); ++i) {
      }
      m->Out8(0x22C, 0x10);
      for (int i = 0; i < 9 && (m->In8(0x22C) & 0x80); ++i) {
      }
      m->Out8(0x22C, b);
    } else {
      m->Out8(0x378, b);
    }
    m->Out8(0x20, 0x20);
  }));
  m->Out8(0x43, 0x36);
  m->Out8(0x40, 54);
  m->Out8(0x40, 0);
  for (auto _ : state) m->Wait(kNsPerSecond);
  benchmark::DoNotOptimize(sink.sum_);
  state.SetLabel(dsp ? "DSP direct output" : "printer-port DAC");
  Report(state);
}
BENCHMARK(BM_PerSamplePorts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Nothing sounds: a program waiting for a key costs the BIOS tick and zeros for the sink.
void BM_SilentWait(benchmark::State& state) {
  auto m = MakeMachine("sound=sb16:220:5:1:5;lpt=378,278");
  SumSink sink;
  m->SetAudio(&sink);
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) m->Idle();  // ten milliseconds each
  }
  benchmark::DoNotOptimize(sink.sum_);
  Report(state);
}
BENCHMARK(BM_SilentWait)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform
