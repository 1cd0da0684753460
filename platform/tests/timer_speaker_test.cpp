// The timer chip, port 61h, the speaker and the audio mixer: counter behaviour per mode,
// reads and latches through the ports, IRQ0 timing, and the sound that reaches a sink.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/pit.h"
#include "platform/sound/audio_mixer.h"
#include "platform/sound/speaker.h"
#include "platform/testing/audio_capture.h"

namespace platform {
namespace {

using testing::CaptureAudioSink;
using testing::FindTones;

std::unique_ptr<Machine> MakeMachine() {
  return std::make_unique<Machine>(MachineProfile{}, ClockMode::kVirtual);
}

int64_t TickNow(Machine& m) {
  return PitTicksAt(m.now_ns());
}

void WriteCount(Machine& m, uint16_t port, uint16_t count) {
  m.Out8(port, static_cast<uint8_t>(count));
  m.Out8(port, static_cast<uint8_t>(count >> 8));
}

// Records each IRQ0 delivery time and acknowledges it as a timer handler does.
struct Irq0Recorder {
  explicit Irq0Recorder(Machine& m) {
    m.SetVector(0x08, m.InstallHandler([this, &m](Regs&) {
      times.push_back(m.now_ns());
      if (on_tick) on_tick();
      m.Out8(0x20, 0x20);
    }));
  }
  std::vector<int64_t> times;
  std::function<void()> on_tick;
};

TEST(PitClock, TickTimesRoundTrip) {
  for (int64_t tick : {int64_t{0}, int64_t{1}, int64_t{65536}, kPitClockHz - 1, kPitClockHz,
                       kPitClockHz * 3600 + 12345}) {
    const int64_t t = PitTickNs(tick);
    EXPECT_EQ(PitTicksAt(t), tick);
    if (tick > 0) {
      EXPECT_EQ(PitTicksAt(t - 1), tick - 1) << tick;
    }
  }
}

// --- one counter, clock by clock ---------------------------------------------------------

struct ModeCase {
  uint8_t mode;
  uint32_t count;
  const char* out;          // OUT at ticks 0, 1, 2 ... after the count is written at tick 0
  std::vector<int> counts;  // the count read at ticks 1, 2, 3 ...
};

TEST(PitCounter, OutputAndCountPerMode) {
  const ModeCase cases[] = {
      // Mode 0: loads on the next clock, OUT rises N + 1 clocks after the write, the
      // count wraps past zero.
      {0, 3, "LLLLHHHH", {3, 2, 1, 0, 0xFFFF, 0xFFFE}},
      // Mode 2: low for the clock at count 1, reloads.
      {2, 3, "HHHLHHLHHL", {3, 2, 1, 3, 2, 1}},
      // Mode 3: high ceil(N/2), low floor(N/2); the count runs by 2 and is never odd.
      {3, 4, "HHHLLHHLLH", {4, 2, 4, 2, 4, 2}},
      {3, 5, "HHHHLLHHHLL", {4, 2, 0, 4, 2, 4}},
      // Mode 4: one low clock at count 0, then high for good.
      {4, 3, "HHHHLHHH", {3, 2, 1, 0, 0xFFFF}},
  };
  for (const ModeCase& c : cases) {
    PitCounter counter;
    counter.Control(c.mode, 0);
    counter.WriteCount(c.count, 0);
    std::string out;
    for (size_t t = 0; c.out[t]; ++t) out += counter.OutAt(static_cast<int64_t>(t)) ? 'H' : 'L';
    EXPECT_EQ(out, c.out) << "mode " << int{c.mode} << " count " << c.count;
    for (size_t i = 0; i < c.counts.size(); ++i) {
      EXPECT_EQ(counter.CountAt(static_cast<int64_t>(i + 1)), c.counts[i])
          << "mode " << int{c.mode} << " count " << c.count << " tick " << i + 1;
    }
  }
}

std::string OutString(const PitCounter& c, int64_t from, int64_t to) {
  std::string s;
  for (int64_t t = from; t < to; ++t) s += c.OutAt(t) ? 'H' : 'L';
  return s;
}

TEST(PitCounter, GateAndReloadRules) {
  {  // Mode 2: a new count waits for the end of the period.
    PitCounter c;
    c.Control(2, 0);
    c.WriteCount(4, 0);  // lows at ticks 4, 8, ...
    c.WriteCount(2, 2);  // mid-period: the period ending at tick 5 stays 4 long
    EXPECT_EQ(OutString(c, 0, 12), "HHHHLHLHLHLH");
  }
  {  // Mode 3: a new count takes over at the end of the half period (here the high one).
    PitCounter c;
    c.Control(3, 0);
    c.WriteCount(8, 0);  // high ticks 0-4, low 5-8
    c.WriteCount(4, 2);  // ends the high half as before, then runs with 4 from the low half
    EXPECT_EQ(OutString(c, 0, 13), "HHHHHLLHHLLHH");
  }
  {  // Modes 2 and 3: a low gate holds OUT high; the rising edge restarts the period.
    PitCounter c;
    c.Control(3, 0);
    c.WriteCount(4, 0);
    c.SetGate(false, 3);  // OUT was low at tick 3
    EXPECT_EQ(OutString(c, 3, 8), "HHHHH");
    c.SetGate(true, 8);
    EXPECT_EQ(OutString(c, 8, 14), "HHHLLH");
  }
  {  // Mode 0: a low gate pauses the count where it stands.
    PitCounter c;
    c.Control(0, 0);
    c.WriteCount(4, 0);
    c.SetGate(false, 2);  // count 3 at tick 2
    EXPECT_EQ(c.CountAt(7), 3);
    c.SetGate(true, 7);
    EXPECT_EQ(OutString(c, 7, 12), "LLLHH");
  }
  {  // Mode 1: waits for a rising gate edge, then OUT is low until N clocks after the load.
    PitCounter c;
    c.Control(1, 0);
    c.SetGate(false, 0);
    c.WriteCount(3, 0);
    EXPECT_EQ(OutString(c, 0, 4), "HHHH");
    c.SetGate(true, 4);
    EXPECT_EQ(OutString(c, 4, 10), "LLLLHH");
  }
}

// Rising edges and high-clock totals are closed forms; they must agree with OUT itself,
// clock by clock, for every mode and across a pending reload.
TEST(PitCounter, EdgesAndHighClocksAgreeWithOut) {
  for (uint8_t mode : {0, 2, 3, 4}) {
    for (uint32_t count : {2u, 3u, 7u, 10u}) {
      PitCounter c;
      c.Control(mode, 5);
      c.WriteCount(count, 5);
      c.WriteCount(count + 3, 9);  // a reload pending in modes 2 and 3
      const int64_t end = 80;
      std::vector<int64_t> rises;
      for (int64_t t = 1; t < end; ++t) {
        if (!c.OutAt(t - 1) && c.OutAt(t)) rises.push_back(t);
      }
      int64_t t = 0;
      for (int64_t rise : rises) {
        ASSERT_EQ(c.NextRisingEdge(t), rise) << int{mode} << "/" << count << " after " << t;
        t = rise;
      }
      for (int64_t a = 0; a < end; a += 7) {
        for (int64_t b = a; b < end; b += 5) {
          int64_t high = 0;
          for (int64_t k = a; k < b; ++k) high += c.OutAt(k);
          ASSERT_EQ(c.HighClocks(a, b), high) << int{mode} << "/" << count << " " << a << "-" << b;
        }
      }
    }
  }
}

// --- through the ports -------------------------------------------------------------------

TEST(Pit, BiosTickIs18_2065HzOnExactClocks) {
  auto m = MakeMachine();
  Irq0Recorder irq(*m);
  m->Wait(10 * kNsPerSecond);
  // Count 65536 loads at clock 1; edges fall on clocks 1 + 65536 k.
  ASSERT_EQ(irq.times.size(), 182u);  // 10 s * 18.2065 Hz
  for (size_t k = 0; k < irq.times.size(); ++k) {
    EXPECT_EQ(irq.times[k], PitTickNs(1 + 65536 * static_cast<int64_t>(k + 1)));
  }
}

TEST(Pit, Mode2CountsDownAndLatchesFreeze) {
  auto m = MakeMachine();
  Irq0Recorder irq(*m);
  m->Out8(0x43, 0x34);  // counter 0, low then high, mode 2
  WriteCount(*m, 0x40, 1000);
  const int64_t load = TickNow(*m) + 1;
  auto expected_at = [&](int64_t tick) { return 1000 - (tick - load) % 1000; };

  m->Wait(300'000);
  m->Out8(0x43, 0x00);
  const int64_t latched_at = TickNow(*m);
  m->Wait(100'000);  // the latch holds while the counter moves on
  EXPECT_EQ(m->In8(0x40) | m->In8(0x40) << 8, expected_at(latched_at));

  // A second latch before the first is read out is ignored; 01h latches counter 0 too.
  m->Out8(0x43, 0x00);
  const int64_t first_latch = TickNow(*m);
  m->Wait(50'000);
  m->Out8(0x43, 0x01);
  EXPECT_EQ(m->In8(0x40) | m->In8(0x40) << 8, expected_at(first_latch));

  // Without a latch each byte comes from the moment it is read.
  uint8_t lo = m->In8(0x40);
  const int64_t lo_at = TickNow(*m);
  uint8_t hi = m->In8(0x40);
  const int64_t hi_at = TickNow(*m);
  EXPECT_EQ(lo, expected_at(lo_at) & 0xFF);
  EXPECT_EQ(hi, expected_at(hi_at) >> 8);

  // Interrupts every 1000 clocks from the load on.
  irq.times.clear();
  m->Wait(10 * kNsPerMs);
  ASSERT_GE(irq.times.size(), 10u);
  for (int64_t t : irq.times) EXPECT_EQ((PitTicksAt(t) - load) % 1000, 0);
}

TEST(Pit, CountWrittenInTheHandlerTakesEffectAtTheNextReload) {
  auto m = MakeMachine();
  Irq0Recorder irq(*m);
  m->Out8(0x43, 0x34);
  WriteCount(*m, 0x40, 1000);
  irq.on_tick = [&] {
    if (irq.times.size() == 2) WriteCount(*m, 0x40, 3000);
  };
  m->Wait(12 * kNsPerMs);
  ASSERT_GE(irq.times.size(), 5u);
  std::vector<int64_t> gaps;
  for (size_t i = 1; i < 5; ++i) {
    gaps.push_back(PitTicksAt(irq.times[i]) - PitTicksAt(irq.times[i - 1]));
  }
  EXPECT_EQ(gaps, (std::vector<int64_t>{1000, 1000, 3000, 3000}));
}

TEST(Port61, KeepsWrittenBitsAndShowsRefreshAndOut2) {
  auto m = MakeMachine();
  EXPECT_EQ(m->In8(0x61) & 0x0F, 0);
  m->Out8(0x61, 0xFC);  // bits 4-7 are read-only
  EXPECT_EQ(m->In8(0x61) & 0xCF, 0x0C);
  // Read-modify-write as a program turns the speaker on and off.
  m->Out8(0x61, m->In8(0x61) | 0x03);
  EXPECT_EQ(m->In8(0x61) & 0x0F, 0x0F);
  m->Out8(0x61, m->In8(0x61) & 0xFC);
  EXPECT_EQ(m->In8(0x61) & 0x0F, 0x0C);

  // The refresh bit flips as time goes on.
  int ones = 0;
  for (int i = 0; i < 100; ++i) ones += (m->In8(0x61) >> 4) & 1;
  EXPECT_GT(ones, 10);
  EXPECT_LT(ones, 90);

  // OUT2: mode 0 starts low; with the gate off mode 3 holds it high; with the gate on a
  // tone makes it move.
  m->Out8(0x43, 0xB0);
  EXPECT_EQ(m->In8(0x61) & 0x20, 0);
  m->Out8(0x43, 0xB6);
  WriteCount(*m, 0x42, 20);
  EXPECT_EQ(m->In8(0x61) & 0x20, 0x20);
  m->Out8(0x61, m->In8(0x61) | 0x01);
  int high = 0;
  for (int i = 0; i < 200; ++i) high += (m->In8(0x61) >> 5) & 1;
  EXPECT_GT(high, 50);
  EXPECT_LT(high, 150);
}

// --- sound ---------------------------------------------------------------------------------

void Sound(Machine& m, int hz) {
  m.Out8(0x43, 0xB6);
  WriteCount(m, 0x42, static_cast<uint16_t>(1193180 / hz));
  m.Out8(0x61, m.In8(0x61) | 0x03);
}

void NoSound(Machine& m) {
  m.Out8(0x61, m.In8(0x61) & 0xFC);
}

TEST(Speaker, TonesReachTheSinkAsSquareWaves) {
  auto m = MakeMachine();
  CaptureAudioSink sink;
  m->SetAudio(&sink);
  m->Wait(10 * kNsPerMs);
  // The error beep: 1000 Hz for 50 ms, silence, 2000 Hz for 50 ms, silence.
  Sound(*m, 1000);
  const double start_s = static_cast<double>(m->now_ns()) / kNsPerSecond;
  m->Wait(50 * kNsPerMs);
  NoSound(*m);
  m->Wait(30 * kNsPerMs);
  Sound(*m, 2000);
  m->Wait(50 * kNsPerMs);
  NoSound(*m);
  m->Wait(150 * kNsPerMs);
  m->Get<AudioMixer>().Flush();

  auto tones = FindTones(sink.samples());
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_NEAR(tones[0].hz, 1193182.0 / 1193, 0.5);
  EXPECT_NEAR(tones[0].start_s, start_s, 0.0002);
  EXPECT_NEAR(tones[0].end_s - tones[0].start_s, 0.050, 0.0015);
  EXPECT_NEAR(tones[1].hz, 1193182.0 / 596, 1.0);
  EXPECT_NEAR(tones[1].end_s - tones[1].start_s, 0.050, 0.0015);
  EXPECT_NEAR(tones[1].start_s, start_s + 0.080, 0.0003);

  // A square wave: most of each period sits at one of two levels half a swing from the
  // mean (which still settles, the speaker being AC-coupled), and both halves are equal.
  const auto& s = sink.samples();
  const size_t from = static_cast<size_t>((start_s + 0.01) * kAudioRateHz);
  double mean = 0;
  for (size_t i = from; i < from + 441; ++i) mean += s[2 * i] / 441.0;
  int above = 0, flat = 0;
  for (size_t i = from; i < from + 441; ++i) {
    above += s[2 * i] > mean;
    flat += std::abs(std::abs(s[2 * i] - mean) - Speaker::kSwing / 2) < 1000;
    EXPECT_EQ(s[2 * i], s[2 * i + 1]);
  }
  EXPECT_NEAR(above, 220, 12);
  EXPECT_GT(flat, 300);

  // The level after the tones fades out to silence.
  for (size_t i = s.size() / 2 - 200; i < s.size() / 2; ++i) EXPECT_LT(std::abs(s[2 * i]), 50);
}

// Pulse-width samples: counter 0 interrupts every T clocks and each interrupt rewrites
// counter 2 in mode 0; the cone hears the width as a level.
TEST(Speaker, PulseWidthSamplesBecomeLevels) {
  auto m = MakeMachine();
  CaptureAudioSink sink;
  m->SetAudio(&sink);
  m->Out8(0x61, m->In8(0x61) | 0x03);
  m->Out8(0x43, 0x90);    // counter 2, low byte only, mode 0
  constexpr int kT = 75;  // 15.9 kHz sample rate
  int n = 0;
  Irq0Recorder irq(*m);
  irq.on_tick = [&] {
    // A square wave of 16 samples high, 16 low: 497 Hz. c = 1 is the loudest sample.
    m->Out8(0x42, (n++ / 16) % 2 ? 40 : 1);
  };
  m->Out8(0x43, 0x34);
  WriteCount(*m, 0x40, kT);
  m->Wait(100 * kNsPerMs);
  m->Out8(0x43, 0x36);
  WriteCount(*m, 0x40, 0);
  m->Get<AudioMixer>().Flush();

  auto tones = FindTones(sink.samples(), 1000);
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(tones[0].hz, 1193182.0 / kT / 32, 2);
  EXPECT_GT(tones[0].end_s - tones[0].start_s, 0.095);
  // The levels: h = 1 - (c + 1) / T, so the swing is (40 - 1) / 75 of a full one; the
  // carrier must not swamp it.
  const auto& s = sink.samples();
  int lo = 0, hi = 0;
  for (size_t i = 4410 / 2 * 2; i < 4410 * 2; i += 2) {
    lo = std::min<int>(lo, s[i]);
    hi = std::max<int>(hi, s[i]);
  }
  const double swing = Speaker::kSwing * 39 / kT;
  EXPECT_GT(hi - lo, 0.8 * swing);
  EXPECT_LT(hi - lo, 1.6 * swing);
}

// --- the mixer -----------------------------------------------------------------------------

// A source that checks the mixer's contract and writes its frame numbers.
struct CountingSource : AudioSource {
  void Render(const AudioBlock& block) override {
    EXPECT_EQ(block.first_frame, next_frame);
    for (size_t i = 0; i < block.frames(); ++i) {
      block.stereo[2 * i] += static_cast<int32_t>((block.first_frame + i) % 1000);
      block.stereo[2 * i + 1] -= 40000;  // clamps
    }
    next_frame = block.first_frame + static_cast<int64_t>(block.frames());
  }
  int64_t next_frame = 0;
};

TEST(AudioMixer, RendersEveryFrameOnceInOrderAndFlushesOnDetach) {
  auto m = MakeMachine();
  CaptureAudioSink sink;
  m->SetAudio(&sink);
  AudioMixer& mixer = m->Get<AudioMixer>();
  CountingSource source;
  {
    AudioSourceHandle handle = mixer.AddSource(&source);
    m->Wait(kNsPerSecond / 3);
    // Rendering runs behind by less than a chunk.
    EXPECT_GT(sink.frames(), 14700u - mixer.chunk_frames());
    EXPECT_LE(sink.frames(), 14700u);
    m->Wait(kNsPerSecond / 3);
    m->SetAudio(nullptr);  // unheard frames are skipped, not kept
    m->Wait(kNsPerSecond / 3);
    m->SetAudio(&sink);
  }  // detaching renders up to now
  EXPECT_EQ(source.next_frame, AudioFramesAt(m->now_ns()));
  EXPECT_EQ(mixer.rendered_frames(), AudioFramesAt(m->now_ns()));
  const auto& s = sink.samples();
  ASSERT_GE(sink.frames(), 14700u);
  for (size_t i = 0; i < 14700; ++i) {
    ASSERT_EQ(s[2 * i], static_cast<int16_t>(i % 1000)) << i;
    ASSERT_EQ(s[2 * i + 1], -32768);
  }
  // Two thirds of a second were heard; the frames that nobody heard are not in the sink.
  EXPECT_NEAR(static_cast<double>(sink.frames()), 29400, mixer.chunk_frames());
}

TEST(AudioMixer, MachineTeardownDeliversTheWholeRun) {
  CaptureAudioSink sink;
  {
    auto m = MakeMachine();
    m->SetAudio(&sink);
    m->Wait(kNsPerSecond / 2);
  }
  EXPECT_EQ(sink.frames(), 22050u);
}

}  // namespace
}  // namespace platform
