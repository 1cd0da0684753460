// The sample output layer: the timer and card rates, block fetching, and a 440 Hz sine played
// through the devices with the BIOS clock going on and a starved source heard as silence.
#include "sound/sample_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "common/large_buffer.h"
#include "harness/harness.h"
#include "platform/bios/bios_misc.h"
#include "platform/dos/dos.h"
#include "platform/testing/audio_capture.h"
#include "sound/output_devices.h"
#include "sound/tests/sine_source.h"

namespace sound {
namespace {

using testing::SineSource;

// Runs body as a program with the devices registered.
void InRun(harness::TestRun& run, const std::function<void()>& body) {
  ASSERT_TRUE(run.ok()) << run.setup_error();
  run.Run([&] {
    RegisterDevices();
    body();
    return 0;
  });
  EXPECT_EQ(run.exit_code(), 0) << run.errors();
}
void InRun(std::string_view profile, const std::function<void()>& body) {
  harness::TestRun run(profile);
  InRun(run, body);
}

TEST(TimerRates, NearestTimerRateAndDivisor) {
  struct Case {
    uint16_t asked, rate, divisor;
  };
  const Case cases[] = {
      {22000, 22095, 54}, {15909, 15909, 75}, {11025, 11047, 108},
      {8000, 8007, 149},  {44100, 44191, 27}, {0, 88, 0},  // 0 counts as 1: 1193180 in 16 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestTimerRate(c.asked), c.rate) << c.asked;
  }
  InRun({}, [&] {
    for (const Case& c : cases) {
      if (c.divisor == 0) continue;
      SetTimerRate(c.asked);
      EXPECT_EQ(Output().timer_divisor, c.divisor) << c.asked;
      EXPECT_EQ(Output().actual_rate, c.rate) << c.asked;
    }
  });
}

TEST(RingRates, ProAndSixteenNearestRatesAndTimeConstants) {
  struct Case {
    bool sb16;
    bool high_speed;
    uint16_t asked, rate;
    uint8_t time_constant;
  };
  const Case cases[] = {
      {false, true, 44100, 21739, 233},  // stereo caps the Pro at 21800
      {false, true, 15909, 16129, 225},  // rounding's constant is 224; 225 gives 16129 exactly
      {false, true, 3000, 4000, 131},   {false, true, 22000, 21739, 233},
      {true, true, 44100, 43478, 233},  // the 16 goes past 21800 with high speed
      {true, false, 44100, 21739, 210}, {true, true, 22000, 22222, 211},
      {true, true, 2000, 4000, 6},
  };
  InRun({}, [&] {
    for (const Case& c : cases) {
      SoundBlasterState& card = DeviceList().sb;
      card.sb16 = c.sb16;
      card.pro = !c.sb16;
      card.high_speed = c.high_speed;
      Output().stereo = true;
      const uint16_t rate = RingNearestRate(c.asked);
      EXPECT_EQ(rate, c.rate) << c.asked << (c.sb16 ? " on a 16" : " on a Pro");
      EXPECT_EQ(RingTimeConstant(rate), c.time_constant) << c.asked;
    }
  });
}

TEST(Mixing, SumsBytesAndSpatialSpread) {
  InRun({}, [] {
    ChannelFrame f;
    f.channels[0] = 20000;
    f.channels[3] = 20000;  // left wraps: 40000 - 65536
    f.channels[1] = 100;
    EXPECT_EQ(MonoMix(f), -25436);
    f.channels = {};
    f.channels[0] = 30000;
    f.channels[1] = 30000;
    EXPECT_EQ(MonoMix(f), 32767);  // saturates
    EXPECT_EQ(OutputByte(0), 0x80);
    EXPECT_EQ(OutputByte(32767), 0xFF);
    EXPECT_EQ(OutputByte(-32768), 0x00);
    EXPECT_EQ(OutputByte(-1), 0x7F);
    // Spatial: h = g = 1000, C = 2000, S = 1000 + 1234 at first, then 1000 + 2000.
    f.channels = {};
    f.channels[0] = 2000;
    f.channels[1] = 2000;
    int16_t left = 0, right = 0;
    SpatialMix(f, left, right);
    EXPECT_EQ(left, 1000 + 1000 + 1234);
    EXPECT_EQ(right, left);
    SpatialMix(f, left, right);
    EXPECT_EQ(left, 1000 + 1000 + 2000);
  });
}

// --- playing -------------------------------------------------------------------------------

struct Played {
  std::vector<int16_t> sound;  // 44.1 kHz stereo
  double seconds = 0;
  double bios_ticks = 0;
  uint16_t underruns = 0;
  uint16_t actual_rate = 0;
  int client_ticks = 0;
};

constexpr uint16_t kRate = 22000;
constexpr uint8_t kTickRate = 50;

uint32_t BiosTicks() {
  return platform::Pc().memory().Read32(platform::kBdaBase + 0x6C);
}

// A 3500-byte ring that does not cross a 64 KB page.
platform::FarPtr RingBuffer() {
  platform::FarPtr p;
  EXPECT_TRUE(common::HugeGetMem(p, 2 * kRingBytes));
  if ((p.Linear() & 0xFFFF) + kRingBytes > 0x10000) {
    const uint32_t linear = (p.Linear() | 0xFFFF) + 1;
    p = {static_cast<uint16_t>(linear >> 4), static_cast<uint16_t>(linear & 0xF)};
  }
  return p;
}

Played Play(std::string_view profile, int device, double seconds, int64_t frames,
            double amplitude = 6000, uint16_t rate_hz = kRate,
            platform::ClockMode clock = platform::ClockMode::kVirtual) {
  Played out;
  harness::TestRun run(profile, clock);
  InRun(run, [&] {
    OutputDeviceState& list = DeviceList();
    list.sb_irq = 7;
    SelectDevice(list, DeviceByNumber(list, device));
    SineSource source(400, rate_hz, 440, frames, amplitude);
    source.Attach(kTickRate);
    OutputClient& c = Client();
    c.dma_ring = RingBuffer();
    c.dma_ring_end = static_cast<uint16_t>(c.dma_ring.offset + kRingBytes);
    c.tick_handler = [&] { ++out.client_ticks; };
    platform::Machine& pc = platform::Pc();
    const uint32_t ticks = BiosTicks();
    const int64_t start = pc.now_ns();
    StartOutput();
    const int64_t until = start + static_cast<int64_t>(seconds * 1e9);
    while (pc.now_ns() < until) {
      pc.Wait(2 * platform::kNsPerMs);
      PollOutput();
    }
    out.underruns = Output().underruns;
    out.actual_rate = Output().actual_rate;
    StopOutput();
    out.seconds = static_cast<double>(pc.now_ns() - start) / 1e9;
    out.bios_ticks = BiosTicks() - ticks;
  });
  out.sound = run.Sound();
  return out;
}

// The longest steady tone heard.
platform::testing::Tone LongestTone(const std::vector<int16_t>& sound, int threshold = 300) {
  platform::testing::Tone best;
  for (const auto& tone : platform::testing::FindTones(sound, threshold)) {
    if (tone.periods > best.periods) best = tone;
  }
  return best;
}

// The tone at hz against everything else from 20 Hz to 5 kHz (harmonics and noise), in dB:
// a Hann-windowed spectrum of the left channel in [from_s, to_s) at 5 Hz steps, the tone
// being the bins within 15 Hz of hz.
double ToneToRestDb(const std::vector<int16_t>& sound, double hz, double from_s, double to_s,
                    bool harmonics_only = false) {
  const auto first = static_cast<size_t>(from_s * platform::kAudioRateHz);
  const auto last = static_cast<size_t>(to_s * platform::kAudioRateHz);
  const auto n = static_cast<double>(last - first);
  std::vector<double> x;
  double mean = 0;
  for (size_t i = first; i < last; ++i) mean += sound[2 * i] / n;
  for (size_t i = first; i < last; ++i) {
    const double w =
        0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i - first) / n);
    x.push_back((sound[2 * i] - mean) * w);
  }
  double tone = 0, rest = 0;
  for (double f = 20; f <= 5000; f += 5) {
    const double step = 2 * std::numbers::pi * f / platform::kAudioRateHz;
    double re = 0, im = 0;
    for (size_t i = 0; i < x.size(); ++i) {
      re += x[i] * std::cos(step * static_cast<double>(i));
      im += x[i] * std::sin(step * static_cast<double>(i));
    }
    const double k = std::round(f / hz);
    if (std::abs(f - hz) <= 15) {
      tone += re * re + im * im;
    } else if (!harmonics_only || (k >= 2 && std::abs(f - k * hz) <= 15)) {
      rest += re * re + im * im;
    }
  }
  return 10 * std::log10(tone / rest);
}

double Rms(const std::vector<int16_t>& sound, double from_s, double to_s) {
  return platform::testing::SideLevel(sound, from_s, to_s);
}

struct DeviceCase {
  int device;
  const char* profile;
};

class EachDevice : public ::testing::TestWithParam<DeviceCase> {};

// The FM chip's level trick rides on a carrier far above hearing, which reaches the 44.1 kHz
// capture folded down to about 17 kHz; two eight-frame averages take it away (and keep
// what is heard of the samples) before the tone is looked for.
std::vector<int16_t> Smoothed(std::vector<int16_t> stereo) {
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<int16_t> out(stereo.size());
    for (size_t i = 0; i < stereo.size(); ++i) {
      int32_t sum = 0;
      for (size_t k = 0; k < 8; ++k) sum += i >= 2 * k ? stereo[i - 2 * k] : 0;
      out[i] = static_cast<int16_t>(sum / 8);
    }
    stereo = std::move(out);
  }
  return stereo;
}

TEST_P(EachDevice, Plays440HzWithTheBiosClockGoingOn) {
  const DeviceCase& c = GetParam();
  Played p = Play(c.profile, c.device, 1.0, std::numeric_limits<int64_t>::max());
  if (c.device == 2) p.sound = Smoothed(p.sound);
  const platform::testing::Tone tone = LongestTone(p.sound, c.device == 2 ? 100 : 300);
  EXPECT_NEAR(tone.hz, 440, 440 * 0.005);
  // The FM trick's ripple (the chip's own, at about 48 Hz) breaks its tone into runs.
  EXPECT_GT(tone.end_s - tone.start_s, c.device == 2 ? 0.3 : 0.8);
  EXPECT_NEAR(p.bios_ticks / p.seconds, 18.2, 1.1);
  EXPECT_NEAR(p.client_ticks / p.seconds, kTickRate, 2);
}

TEST_P(EachDevice, AStarvedSourceIsCountedAndSilent) {
  const DeviceCase& c = GetParam();
  // 0.3 s of sound, then nothing for 0.7 s.
  Played p = Play(c.profile, c.device, 1.0, kRate * 3 / 10);
  if (c.device == 2) p.sound = Smoothed(p.sound);
  EXPECT_GT(p.underruns, 0);
  const double playing = Rms(p.sound, 0.1, 0.25);
  EXPECT_GT(playing, c.device == 2 ? 150 : 500);  // the FM trick is quieter
  EXPECT_LT(Rms(p.sound, 0.6, 0.95), playing / 10);
  EXPECT_NEAR(p.bios_ticks / p.seconds, 18.2, 1.1);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, EachDevice,
    ::testing::Values(DeviceCase{1, "sound=none"}, DeviceCase{2, "sound=sbpro:220:7:1"},
                      DeviceCase{3, "sound=none;lpt=378"}, DeviceCase{4, "sound=none;lpt=378,278"},
                      DeviceCase{5, "sound=sb:220:7:1"}, DeviceCase{6, "sound=sbpro:220:7:1"},
                      DeviceCase{6, "sound=sb16:220:7:1:5"},
                      DeviceCase{7, "sound=sbpro:220:7:1;lpt=378"}),
    [](const auto& info) {
      std::string name = "Device" + std::to_string(info.param.device);
      if (std::string_view(info.param.profile).starts_with("sound=sb16")) {
        name += "OnA16";
      }
      return name;
    });

// The speaker's pulse table is a curve with a linear middle (sample bytes 113 to 142); at
// 22 kHz (54 timer clocks a sample) that middle has 14 pulse widths, and their steps are
// what is left besides the tone: about 26 dB below it up to 5 kHz. The carrier at the
// sample rate lies above that band.
TEST(PcSpeaker, PulseWidthToneIsClean) {
  const Played p = Play("sound=none", 1, 1.0, std::numeric_limits<int64_t>::max(), 1800);
  const double hz = LongestTone(p.sound).hz;
  EXPECT_NEAR(hz, 440, 440 * 0.005);
  EXPECT_GE(ToneToRestDb(p.sound, hz, 0.4, 0.6), 24);
  EXPECT_GE(ToneToRestDb(p.sound, hz, 0.4, 0.6, true), 28);
}

// Under the host's clock the machine wakes the host only every few milliseconds and runs
// the interrupts due meanwhile in a batch, each at its own time: the per-sample devices
// sound as they do under the virtual clock, however late the host wakes.
TEST(RealClock, PerSampleDevicesKeepTheirToneThroughBatchedWakeUps) {
  for (const DeviceCase& c : {DeviceCase{1, "sound=none"}, DeviceCase{3, "sound=none;lpt=378"}}) {
    SCOPED_TRACE(c.device);
    const Played p = Play(c.profile, c.device, 0.6, std::numeric_limits<int64_t>::max(),
                          c.device == 1 ? 1800 : 6000, kRate, platform::ClockMode::kReal);
    const double hz = LongestTone(p.sound).hz;
    EXPECT_NEAR(hz, 440, 440 * 0.005);
    EXPECT_GE(ToneToRestDb(p.sound, hz, 0.3, 0.5), c.device == 1 ? 24 : 30);
    EXPECT_NEAR(p.bios_ticks / p.seconds, 18.2, 2);
  }
}

// The card's devices chosen without a card: nothing is written at a base never found, and
// the client's ticks and the BIOS clock go on.
TEST(NoCard, TheCardDevicesStillTick) {
  for (int device : {5, 6, 7}) {
    SCOPED_TRACE(device);
    harness::TestRun run("sound=none");
    run.RecordPorts();
    Played p;
    InRun(run, [&] {
      OutputDeviceState& list = DeviceList();
      SelectDevice(list, DeviceByNumber(list, device));
      SineSource source(400, kRate);
      source.Attach(kTickRate);
      Client().tick_handler = [&] { ++p.client_ticks; };
      platform::Machine& pc = platform::Pc();
      const uint32_t ticks = BiosTicks();
      StartOutput();
      pc.Wait(550 * platform::kNsPerMs);
      StopOutput();
      p.bios_ticks = BiosTicks() - ticks;
    });
    EXPECT_NEAR(p.bios_ticks, 10, 1);
    EXPECT_NEAR(p.client_ticks, 27, 2);
    for (const platform::PortAccess& a : run.ports()) {
      EXPECT_FALSE(a.write && a.port < 0x10) << std::hex << a.port;  // the DMA controller's
    }
  }
}

// Blocks of fewer than 10 frames are counted into the transfer but not written: the ring
// keeps its silence.
TEST(DmaRing, AThreeFrameBlockIsCountedButNotWritten) {
  InRun("sound=sbpro:220:7:1", [] {
    OutputDeviceState& list = DeviceList();
    SelectDevice(list, DeviceByNumber(list, 6));
    SineSource source(3, kRate);
    source.Attach(kTickRate);
    OutputClient& c = Client();
    c.dma_ring = RingBuffer();
    c.dma_ring_end = static_cast<uint16_t>(c.dma_ring.offset + kRingBytes);
    list.sb_irq = 7;
    StartOutput();
    EXPECT_EQ(FetchBlock(), 5);  // 3 frames count as 5
    platform::Pc().Wait(200 * platform::kNsPerMs);
    EXPECT_GT(source.handed_out(), 2);
    platform::Memory& memory = platform::Pc().memory();
    int written = 0;
    for (uint32_t i = 0; i < kRingBytes; ++i)
      written += memory.Read8(c.dma_ring.Linear() + i) != 0x80;
    EXPECT_EQ(written, 0);
    StopOutput();
  });
}

// A card whose interrupts stop coming (its line masked) is restarted by the timer's
// watchdog after 20 ticks: the tone goes on once the line is open again.
TEST(DmaRing, TheWatchdogRestartsAStalledChain) {
  harness::TestRun run("sound=sbpro:220:7:1");
  InRun(run, [] {
    OutputDeviceState& list = DeviceList();
    list.sb_irq = 7;
    SelectDevice(list, DeviceByNumber(list, 6));
    SineSource source(400, kRate);
    source.Attach(kTickRate);
    OutputClient& c = Client();
    c.dma_ring = RingBuffer();
    c.dma_ring_end = static_cast<uint16_t>(c.dma_ring.offset + kRingBytes);
    platform::Machine& pc = platform::Pc();
    StartOutput();
    pc.Wait(300 * platform::kNsPerMs);
    const uint8_t mask = pc.In8(0x21);
    pc.Out8(0x21, static_cast<uint8_t>(mask | 0x80));
    pc.Wait(600 * platform::kNsPerMs);
    EXPECT_GE(Output().watchdog, 20);
    pc.Out8(0x21, mask);
    pc.Wait(600 * platform::kNsPerMs);
    EXPECT_LT(Output().watchdog, 20);
    StopOutput();
  });
  const std::vector<int16_t>& sound = run.Sound();
  EXPECT_GT(Rms(sound, 0.1, 0.3), 500);
  EXPECT_GT(Rms(sound, 1.2, 1.45), 500);  // playing again
}

TEST(Timer, StopGivesTheTimerBackToTheBios) {
  InRun("sound=none", [] {
    platform::Machine& pc = platform::Pc();
    const platform::FarPtr bios = pc.GetVector(8);
    OutputDeviceState& list = DeviceList();
    SelectDevice(list, DeviceByNumber(list, 3));
    SineSource source(400, kRate);
    source.Attach(kTickRate);
    StartOutput();
    EXPECT_NE(pc.GetVector(8), bios);
    pc.Wait(50 * platform::kNsPerMs);
    // A device change while running stops the old device and starts the new one.
    SelectDevice(list, DeviceByNumber(list, 1));
    EXPECT_EQ(CurrentDevice(list)->name, "PC Speaker");
    EXPECT_EQ(Output().running, 1);
    EXPECT_NE(pc.GetVector(8), bios);
    pc.Wait(50 * platform::kNsPerMs);
    StopOutput();
    EXPECT_EQ(pc.GetVector(8), bios);
    const uint32_t ticks = BiosTicks();
    pc.Wait(550 * platform::kNsPerMs);
    EXPECT_NEAR(BiosTicks() - ticks, 10, 1);
  });
}

// --- "Raw Sample File" ----------------------------------------------------------------------

// A stand-in for the driver's device: keeps the bytes and the control requests.
class DeviceFile : public platform::CharDevice {
 public:
  uint32_t Write(std::span<const uint8_t> data) override {
    bytes.insert(bytes.end(), data.begin(), data.end());
    ++writes;
    return static_cast<uint32_t>(data.size());
  }
  bool GenericIoctl(uint8_t category, uint8_t function, platform::Regs& regs) override {
    uint16_t word = 0xFFFF;
    if (function != 0) word = platform::Pc().memory().Read16(platform::FarPtr{regs.ds, regs.dx});
    requests.push_back({category, function, word});
    return true;
  }
  struct Request {
    uint8_t category, function;
    uint16_t word;
    bool operator==(const Request&) const = default;
  };
  std::vector<uint8_t> bytes;
  std::vector<Request> requests;
  int writes = 0;
};

TEST(RawSampleFile, WritesMonoBytesAndEndsAfterFourEmptyPasses) {
  DeviceFile file;
  harness::TestRun run("sound=none");
  run.AddDrive('C');
  run.machine().Get<platform::Dos>().RegisterDevice("SBDSP$", &file);
  int passes_before_dry = 0;
  int handed_out = 0;
  InRun(run, [&] {
    OutputDeviceState& list = DeviceList();
    ASSERT_EQ(CurrentDevice(list)->name, "Raw Sample File");
    // 50 blocks of 440 frames: about one second at 22 kHz, then dry.
    SineSource source(440, kRate, 440, 440 * 50);
    source.Attach(kTickRate);
    int tick_calls = 0;
    Client().tick_handler = [&] { ++tick_calls; };
    StartOutput();
    platform::Machine& pc = platform::Pc();
    bool more = true;
    for (int i = 0; i < 2000 && more; ++i) {
      pc.Wait(5 * platform::kNsPerMs);
      more = PollOutput();
    }
    EXPECT_FALSE(more);
    passes_before_dry = tick_calls;
    handed_out = source.handed_out();
    StopOutput();
  });
  // Every block's frames as bytes, flushed before Poll said "dry".
  EXPECT_EQ(file.bytes.size(), 440u * 50u);
  EXPECT_EQ(handed_out, 50);
  EXPECT_EQ(passes_before_dry, 50 + 4);  // one pass per block, then four empty ones
  // The rate and mode requests at the start; each starved pass changes the rate to the tick
  // rate (function 0, reopen, function 1).
  ASSERT_GE(file.requests.size(), 3u);
  EXPECT_EQ(file.requests[0], (DeviceFile::Request{0x80, 1, kRate}));
  EXPECT_EQ(file.requests[1], (DeviceFile::Request{0x80, 5, 0}));
  // The sine survives as bytes: count the rising crossings of the middle.
  int rises = 0;
  for (size_t i = 1; i < file.bytes.size(); ++i)
    rises += file.bytes[i - 1] < 0x80 && file.bytes[i] >= 0x80;
  const double seconds = static_cast<double>(file.bytes.size()) / NearestTimerRate(kRate);
  EXPECT_NEAR(rises / seconds, 440, 440 * 0.01);
}

}  // namespace
}  // namespace sound
