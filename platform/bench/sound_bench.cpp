// One second of 22 kHz sound emulated under the virtual clock, against real time: through
// the Sound Blaster's DMA ring (8-bit mono with one interrupt per block, and 16-bit stereo
// as a mixing kit feeds it), through per-sample port writes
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

// A machine of `settings` under the virtual clock with its sound summed, and its card at
// 220h reset.
struct CardRig {
  explicit CardRig(const char* settings) : m(MakeMachine(settings)), card(*m, 0x220) {
    m->SetAudio(&sink);
    card.Reset();
  }
  // One emulated second per iteration.
  void Run(benchmark::State& state) {
    for (auto _ : state) m->Wait(kNsPerSecond);
    benchmark::DoNotOptimize(sink.sum_);
  }
  std::unique_ptr<Machine> m;
  SumSink sink;
  testing::SbCard card;
};

uint8_t SineByte(int64_t n, double rate) {
  return static_cast<uint8_t>(std::lround(
      128 + 100 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(n) / rate)));
}

void Report(benchmark::State& state) {
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DmaRing(benchmark::State& state) {
  CardRig rig("sound=sb16:220:5:1:5");
  Machine* m = rig.m.get();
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
  for (uint8_t b : {0x41, 0x56, 0x22, 0xC6, 0x00, 0xFF, 0x07}) rig.card.Write(b);
  rig.Run(state);
  Report(state);
}
BENCHMARK(BM_DmaRing)->Unit(benchmark::kMillisecond);

// The path a 16-bit stereo mixing kit takes: 22 kHz frames from an auto-init DMA ring,
// taken by the DSP and rendered into the output frames, with no program work between.
void BM_DmaRingStereo16(benchmark::State& state) {
  CardRig rig("sound=sb16:220:5:1:5");
  Machine* m = rig.m.get();
  constexpr uint32_t kRing = 0x20000, kFrames = 2048, kRate = 22000;
  for (uint32_t i = 0; i < kFrames; ++i) {
    const double x = 2 * std::numbers::pi * static_cast<double>(i) / kFrames;
    const auto left = static_cast<int16_t>(std::lround(12000 * std::sin(20 * x)));
    const auto right = static_cast<int16_t>(std::lround(9000 * std::sin(31 * x + 1)));
    m->memory().Write16(kRing + 4 * i, static_cast<uint16_t>(left));
    m->memory().Write16(kRing + 4 * i + 2, static_cast<uint16_t>(right));
  }
  testing::ProgramDma(*m, 5, kRing, 2 * kFrames);
  const uint32_t len = kFrames - 1;  // words of both sides in half the ring, less one
  for (uint32_t b : {0x41u, kRate >> 8, kRate & 0xFF, 0xB6u, 0x30u, len & 0xFF, len >> 8})
    rig.card.Write(static_cast<uint8_t>(b));
  rig.Run(state);
  Report(state);
}
BENCHMARK(BM_DmaRingStereo16)->Unit(benchmark::kMillisecond);

// The timer at 22 095 Hz, each interrupt writing one sample: to a printer port, or by the
// DSP's direct-output command with its status polls.
void BM_PerSamplePorts(benchmark::State& state) {
  const bool dsp = state.range(0) == 1;
  CardRig rig("sound=sb:220:7:1;lpt=378");
  Machine* m = rig.m.get();
  rig.card.Write(0xD1);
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
  rig.Run(state);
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
