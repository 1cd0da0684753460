// The sample output layer: the client contract, the timer and the BIOS clock, block
// fetching, mixing, and the devices fed one sample per timer interrupt.
#include "sound/sample_output.h"

#include <algorithm>

#include "sound/output_devices.h"
#include "sound/sample_output_detail.h"
#include "sound/sound_blaster.h"

namespace sound {

using namespace detail;

namespace {

constexpr uint8_t kTimerVector = 0x08;
constexpr uint16_t kTimerControl = 0x43;
constexpr uint16_t kTimer0 = 0x40;
constexpr uint16_t kTimer2 = 0x42;
constexpr uint16_t kSpeakerPort = 0x61;
constexpr uint16_t kFmIndex = 0x388;
constexpr uint16_t kFmData = 0x389;
constexpr uint8_t kFmLevelRegister = 0x43;
constexpr uint8_t kDspDirect = 0x10;

// The speaker's pulse curve from the top (64) down to 1, as (value, repeats); 256 entries.
constexpr std::pair<uint8_t, uint8_t> kCurveRuns[] = {
    {64, 10},
    {63, 12},
    {62, 10},
    {61, 9},
    {60, 10},
    {59, 10},
    {58, 10},
    {57, 10},
    {56, 8},
    {55, 5},
    {54, 4},
    {53, 4},
    {52, 3},
    {51, 2},
    {50, 2},
    {49, 2},
    {48, 2},
    // 47 down to 18 once each: filled in by PulseCurve
    {17, 2},
    {16, 2},
    {15, 2},
    {14, 2},
    {13, 3},
    {12, 4},
    {11, 4},
    {10, 5},
    {9, 9},
    {8, 12},
    {7, 7},
    {6, 11},
    {5, 10},
    {4, 10},
    {3, 10},
    {2, 9},
    {1, 11},
};

// Expands the runs in order, slipping 47 down to 18 in after the run of 48. The curve falls: index
// 0 gives 64, indexes 113 to 142 give 47 to 18, and index 255 gives 1, so a higher sample makes a
// shorter pulse. The bound in put keeps a changed run table from writing past the end.
std::array<uint8_t, 256> PulseCurve() {
  std::array<uint8_t, 256> curve{};
  size_t at = 0;
  auto put = [&](uint8_t value, int count) {
    for (int i = 0; i < count && at < curve.size(); ++i) curve[at++] = value;
  };
  for (const auto& [value, count] : kCurveRuns) {
    put(value, count);
    if (value == 48) {
      for (int v = 47; v >= 18; --v) put(static_cast<uint8_t>(v), 1);
    }
  }
  return curve;
}

// Channels go to the sides in the repeating pattern left, right, right, left. The sum is cut to 16
// bits without saturation, so the eight values together must fit that range.
int16_t LeftSum(const ChannelFrame& f) {
  const auto& c = f.channels;
  return static_cast<int16_t>(c[0] + c[3] + c[4] + c[7] + c[8] + c[11] + c[12] + c[15]);
}
int16_t RightSum(const ChannelFrame& f) {
  const auto& c = f.channels;
  return static_cast<int16_t>(c[1] + c[2] + c[5] + c[6] + c[9] + c[10] + c[13] + c[14]);
}

OutputDevice* Current() {
  return CurrentDevice(DeviceList());
}

// The mono value of a frame with the filter when the client asked for it.
int16_t MonoSample(const ChannelFrame& f) {
  // Filter carries state from sample to sample, so this must be called exactly once per frame
  // played.
  const int16_t m = MonoMix(f);
  return Client().filter_on != 0 ? Filter(m) : m;
}

// Does nothing unless the timer is hooked, so it can be called at any time. The old vector goes
// back before the handler is removed, so that no interrupt finds a removed handler. A divisor
// written as 0 counts as 65536, the BIOS rate of about 18.2 interrupts a second.
void RestoreTimer() {
  OutputState& s = Output();
  if (!s.timer_hooked) return;
  Pc().SetVector(kTimerVector, s.saved_timer);
  Pc().RemoveHandler(s.timer_handler);
  s.timer_hooked = false;
  Out(kTimerControl, 0x36);
  Out(kTimer0, 0);
  Out(kTimer0, 0);
}

// The common frame of the timer-interrupt devices: one frame out through emit, unless the
// source is dry; then the tick and clock bookkeeping.
template <void (*Emit)(const ChannelFrame&)>
void TimerSample() {
  OutputState& s = Output();
  // An interrupt that arrives while a sample is still being worked on skips its own sample, but
  // still goes through EndTimerInterrupt, because the interrupt has to be acknowledged and the
  // clock kept.
  if (!s.in_sample) {
    s.in_sample = true;
    // A new block is fetched only when the old one is used up. FetchBlock sets both frame and
    // remaining, which the branch below then consumes together.
    if (s.remaining == 0 && FetchBlock() == 0) {
      s.idle = 1;
    } else {
      --s.remaining;
      s.idle = 0;
      const ChannelFrame& frame = *s.frame++;
      Emit(frame);
    }
    s.in_sample = false;
  }
  EndTimerInterrupt();
}

// --- the devices -------------------------------------------------------------------------

void BuildPulseTable() {
  OutputState& s = Output();
  static const std::array<uint8_t, 256> curve = PulseCurve();
  // Scales the curve to the current divisor, so this must run after SetTimerRate. With divisor
  // 108, half is 54: curve value 64 gives 63 * 54 / 57 + 1 = 60 and value 1 gives 1. The added 1
  // keeps the shortest pulse from being 0, which the timer takes as its longest count.
  const uint32_t half = s.timer_divisor / 2u;
  for (size_t v = 0; v < curve.size(); ++v) {
    s.pulse_table[v] = static_cast<uint8_t>((curve[v] - 1u) * half / 57u + 1u);
  }
}

void SpeakerStart(uint16_t rate_hz) {
  // Bit 0 opens the gate of timer channel 2 and bit 1 connects its output to the speaker; the
  // other bits of the port belong to other hardware and are kept.
  Out(kSpeakerPort, static_cast<uint8_t>(In(kSpeakerPort) | 0x03));
  Out(kTimerControl, 0xB6);
  Out(kTimerControl, 0xB0);
  Out(kTimerControl, 0x34);
  Out(kTimer2, 0);
  Out(kTimer2, 0);
  // Leaves channel 2 in one-shot mode, loaded with the low byte only, so that the single write in
  // SpeakerInterrupt starts a pulse.
  Out(kTimerControl, 0x90);
  SetTimerRate(rate_hz);
  HookTimer();
  BuildPulseTable();
}
// Also reached from FetchBlock inside the interrupt when a block has a new rate. The pulse table
// depends on the divisor and has to be rebuilt with it.
void SpeakerChangeRate(uint16_t rate_hz) {
  SetTimerRate(rate_hz);
  HookTimer();
  BuildPulseTable();
}
void SpeakerEmit(const ChannelFrame& f) {
  OutputState& s = Output();
  s.next_pulse = s.pulse_table[OutputByte(MonoSample(f))];
  s.pulse_ready = true;
}
// The pulse computed in the previous interrupt starts first, at a fixed moment after the
// interrupt; then the next one is computed. A starved source starts no pulse, so that it
// is heard as silence and not as a click at every tick.
void SpeakerInterrupt() {
  OutputState& s = Output();
  if (s.pulse_ready) Out(kTimer2, s.next_pulse);
  s.pulse_ready = false;
  TimerSample<SpeakerEmit>();
}
void SpeakerStop() {
  Out(kSpeakerPort, static_cast<uint8_t>(In(kSpeakerPort) & ~0x03));
}

// The values read are thrown away; the reads only pass the time the FM chip needs after an index
// write and, longer, after a data write.
void FmWrite(uint8_t reg, uint8_t value) {
  Out(kFmIndex, reg);
  for (int i = 0; i < 6; ++i) In(kFmIndex);
  Out(kFmData, value);
  for (int i = 0; i < 35; ++i) In(kFmData);
}
void FmClear() {
  for (int reg = 1; reg <= 255; ++reg) FmWrite(static_cast<uint8_t>(reg), 0);
}
void AdlibStart(uint16_t rate_hz) {
  FmClear();
  constexpr std::pair<uint8_t, uint8_t> kSetUp[] = {
      {0x01, 0x20}, {0xC0, 0x01}, {0x23, 0x27}, {0x43, 0x00}, {0x63, 0xFF},
      {0x83, 0x0F}, {0xE3, 0x02}, {0xA0, 0x0C}, {0xB0, 0x3F},
  };
  // Register B0h comes last because it keys the note on, and the operator must be set up by then.
  // From there on AdlibEmit only changes the level of the sounding note.
  for (const auto& [reg, value] : kSetUp) FmWrite(reg, value);
  SetTimerRate(rate_hz);
  HookTimer();
}
void AdlibEmit(const ChannelFrame& f) {
  Out(kFmIndex, kFmLevelRegister);
  for (int i = 0; i < 6; ++i) In(kFmIndex);
  // Five bits remain of the byte: 80h gives 16 and FFh gives 31, so the upper bits of the level
  // register stay 0. The long wait of FmWrite is left out here, as the next write comes a sample
  // later.
  Out(kFmData, static_cast<uint8_t>(OutputByte(MonoSample(f)) >> 3));
}
void AdlibInterrupt() {
  TimerSample<AdlibEmit>();
}
void AdlibStop() {
  FmClear();
}

// Serves both as start and as rate change: HookTimer installs the handler only once and otherwise
// just reprograms the timer.
void TimerStart(uint16_t rate_hz) {
  SetTimerRate(rate_hz);
  HookTimer();
}

void CovoxMonoEmit(const ChannelFrame& f) {
  Out(DeviceList().covox_port, OutputByte(MonoSample(f)));
}
void CovoxMonoInterrupt() {
  TimerSample<CovoxMonoEmit>();
}
void CovoxStereoEmit(const ChannelFrame& f) {
  int16_t left = 0, right = 0;
  SpatialMix(f, left, right);
  const OutputDeviceState& list = DeviceList();
  Out(list.covox_left_port, OutputByte(left));
  Out(list.covox_right_port, OutputByte(right));
}
void CovoxStereoInterrupt() {
  TimerSample<CovoxStereoEmit>();
}

// Direct output: command 10h and the byte, each after a short bounded wait for the DSP.
void DirectOut(uint8_t value) {
  if (!DeviceList().sb.detected) return;  // no card: nothing to wait for, nothing to write
  const uint16_t write = DeviceList().sb.ports.write;
  // Bit 7 set means the DSP is busy. The loop reads at most 99 times, the later one at most 9, and
  // then the byte is written whatever the state, so the time spent in the interrupt is bounded.
  for (int count = 100; --count > 0 && (In(write) & 0x80) != 0;) {
  }
  Out(write, kDspDirect);
  for (int count = 10; --count > 0 && (In(write) & 0x80) != 0;) {
  }
  Out(write, value);
}
// Detection first, so that a card never detected is not written at ports of base 0 (nor
// polled, at 100 reads a sample, for longer than a sample lasts).
void DirectStart(uint16_t rate_hz) {
  DetectSoundBlaster();
  InitSoundBlaster();
  SetTimerRate(rate_hz);
  HookTimer();
}
void DirectEmit(const ChannelFrame& f) {
  DirectOut(OutputByte(MonoSample(f)));
}
void DirectInterrupt() {
  TimerSample<DirectEmit>();
}
void DirectStop() {
  SpeakerOff();
}
void CovoxDirectEmit(const ChannelFrame& f) {
  int16_t left = 0, right = 0;
  SpatialMix(f, left, right);
  // The left side uses covox_port, the mono setting, not covox_left_port.
  Out(DeviceList().covox_port, OutputByte(left));
  DirectOut(OutputByte(right));
}
void CovoxDirectInterrupt() {
  TimerSample<CovoxDirectEmit>();
}

// For devices that are not probed: they count as present.
bool Always() {
  return true;
}
void NoStop() {}

// The rows of kMethods are filled by position, so this order must match them. A null
// sample_interrupt keeps HookTimer from installing a handler, and a null poll makes PollOutput
// answer true.
struct Methods {
  bool (*detect)();
  void (*start)(uint16_t);
  void (*change_rate)(uint16_t);
  uint16_t (*nearest_rate)(uint16_t);
  void (*sample_interrupt)();
  bool (*poll)();
  void (*stop)();
};

// By device number 1 to 8.
constexpr Methods kMethods[] = {
    {Always, SpeakerStart, SpeakerChangeRate, NearestTimerRate, SpeakerInterrupt, nullptr,
     SpeakerStop},
    {Always, AdlibStart, TimerStart, NearestTimerRate, AdlibInterrupt, nullptr, AdlibStop},
    {Always, TimerStart, TimerStart, NearestTimerRate, CovoxMonoInterrupt, nullptr, NoStop},
    {Always, TimerStart, TimerStart, NearestTimerRate, CovoxStereoInterrupt, nullptr, NoStop},
    {DetectSoundBlaster, DirectStart, TimerStart, NearestTimerRate, DirectInterrupt, nullptr,
     DirectStop},
    {DetectSoundBlasterPro, RingStart, RingChangeRate, RingNearest, RingTimerInterrupt, nullptr,
     RingStop},
    {DetectSoundBlaster, DirectStart, TimerStart, NearestTimerRate, CovoxDirectInterrupt, nullptr,
     DirectStop},
    {Always, RawStart, RawChangeRate, NearestTimerRate, nullptr, RawPoll, RawStop},
};

}  // namespace

OutputState& Output() {
  return platform::RunState<OutputState>();
}
OutputClient& Client() {
  return Output().client;
}

// Numbers count from 1, as in the device list, so the table rows must stay in list order. A number
// outside the table leaves the record untouched.
void AttachOutputMethods(OutputDevice& device, int number) {
  if (number < 1 || number > static_cast<int>(std::size(kMethods))) return;
  const Methods& m = kMethods[number - 1];
  device.detect = m.detect;
  device.start = m.start;
  device.change_rate = m.change_rate;
  device.nearest_rate = m.nearest_rate;
  device.sample_interrupt = m.sample_interrupt;
  device.poll = m.poll;
  device.stop = m.stop;
}

// --- the contract --------------------------------------------------------------------------

void StartOutput() {
  OutputState& s = Output();
  OutputDeviceState& list = DeviceList();
  // A hook left over while nothing runs is undone first, so that HookTimer saves the real previous
  // vector and not a handler of this layer.
  if (s.running == 0) RestoreTimer();
  s.current = s.next = nullptr;
  s.frame = nullptr;
  s.remaining = 0;
  s.underruns = 0;
  s.idle = 1;
  // With 0 recorded here, the first block with a real rate differs from it and makes FetchBlock
  // call change_rate.
  s.block_rate = 0;
  s.last_block_length = 0;
  s.filter_y1 = s.filter_y2 = -1;
  s.previous_centre = 1234;
  const OutputClient& c = s.client;
  s.ring_write = c.dma_ring.offset;
  // 80h is silence in unsigned bytes, the same value OutputByte gives for 0.
  if (!c.dma_ring.IsNull()) Pc().memory().Fill(c.dma_ring.Linear(), 0x80, kRingBytes);
  OutputDevice* device = CurrentDevice(list);
  // Interrupts stay off until the device is fully set up, so no sample is asked for halfway. They
  // are turned on again only if the caller had them on.
  const bool was_enabled = Pc().interrupts_enabled();
  Pc().Cli();
  s.running = 1;
  list.output_running = true;
  if (device != nullptr && device->start != nullptr) device->start(c.output_rate);
  if (was_enabled) Pc().Sti();
}

void StopOutput() {
  OutputState& s = Output();
  OutputDeviceState& list = DeviceList();
  OutputDevice* device = CurrentDevice(list);
  if (device == nullptr || s.running == 0) return;
  const bool was_enabled = Pc().interrupts_enabled();
  Pc().Cli();
  // The device is silenced while its timer is still hooked; only then does the timer go back to
  // the BIOS.
  if (device->stop != nullptr) device->stop();
  RestoreTimer();
  s.running = 0;
  list.output_running = false;
  // Blocks the layer still holds are the client's again.
  for (SampleBlock* block : {s.current, s.next}) {
    if (block != nullptr) block->busy = 0;
  }
  s.current = s.next = nullptr;
  if (was_enabled) Pc().Sti();
}

// False means only that a polled device has run dry. Stopped output and interrupt-driven devices
// answer true.
bool PollOutput() {
  OutputDevice* device = Current();
  if (Output().running == 0 || device == nullptr || device->poll == nullptr) return true;
  return device->poll();
}

// The timer can only produce its clock divided by a whole number, so the two neighbouring divisors
// are compared. Taking the clock as 1193180 Hz, 22050 gives d = 54, a = 22095 and b = 21694, and
// 22095 is returned. On a tie the higher rate wins.
uint16_t NearestTimerRate(uint16_t rate_hz) {
  const uint32_t rate = rate_hz == 0 ? 1 : rate_hz;
  const auto d = static_cast<uint16_t>(kTimerClockHz / rate);
  if (d == 0) return static_cast<uint16_t>(kTimerClockHz);
  const uint32_t a = kTimerClockHz / d;
  const uint32_t b = kTimerClockHz / (d + 1u);
  auto distance = [&](uint32_t x) { return x > rate ? x - rate : rate - x; };
  return static_cast<uint16_t>(distance(b) < distance(a) ? b : a);
}

// Only computes the divisor and the rate it really gives; the timer itself is programmed by
// HookTimer.
void SetTimerRate(uint16_t rate_hz) {
  OutputState& s = Output();
  const uint16_t rate = NearestTimerRate(rate_hz);
  s.timer_divisor = rate == 0 ? 0xFFFF : static_cast<uint16_t>(kTimerClockHz / rate);
  s.timer_rate = s.actual_rate = static_cast<uint16_t>(kTimerClockHz / s.timer_divisor);
}

void HookTimer() {
  OutputState& s = Output();
  const uint8_t tick_rate = s.client.tick_rate;
  if (tick_rate == 0) {
    s.tick_reload = s.tick_countdown = 0;
    s.clock_increment = s.timer_divisor;
  } else {
    // Interrupts per client tick: 22095 Hz and 50 ticks give 441. The minimum of 1 matters because
    // a reload of 0 means "no client ticks" to EndTimerInterrupt.
    s.tick_reload = std::max<uint16_t>(1, static_cast<uint16_t>(s.timer_rate / tick_rate));
    s.tick_countdown = 1;
    // The clock advances once per tick here, so it must take the timer counts of a whole tick: 54
    // * 441 = 23814.
    s.clock_increment = static_cast<uint16_t>(s.timer_divisor * s.tick_reload);
  }
  OutputDevice* device = Current();
  // Hooking twice would save this layer's own handler as the old one, and AdvanceBiosClock would
  // then call it instead of the BIOS.
  if (!s.timer_hooked && device != nullptr && device->sample_interrupt != nullptr) {
    s.saved_timer = Pc().GetVector(kTimerVector);
    void (*handler)() = device->sample_interrupt;
    s.timer_handler = Pc().InstallHandler([handler](platform::Regs&) { handler(); });
    Pc().SetVector(kTimerVector, s.timer_handler);
    s.timer_hooked = true;
  }
  Out(kTimerControl, 0x36);
  Out(kTimer0, static_cast<uint8_t>(s.timer_divisor));
  Out(kTimer0, static_cast<uint8_t>(s.timer_divisor >> 8));
}

uint16_t FetchBlock() {
  OutputState& s = Output();
  // The client's block source may be interrupted by another sample; that nested call gets 0, as if
  // the source were dry, and leaves the block pointers alone.
  if (s.in_fetch) return 0;
  s.in_fetch = true;
  OutputDevice* device = Current();
  const bool buffered = device != nullptr && device->buffered != 0;
  auto source = [&]() -> SampleBlock* {
    return s.client.block_source ? s.client.block_source() : nullptr;
  };
  if (s.current != nullptr) {
    // The length is noted before the block is released, since the client may refill it once busy
    // is 0.
    s.last_block_length = s.current->frames;
    s.current->busy = 0;
  }
  s.current = s.next;
  s.next = source();
  // At the start, or after running dry, nothing was waiting, so the block just obtained plays now
  // and a second is requested as the one in reserve. It is marked busy first, so the source can
  // see that it is taken.
  if (s.current == nullptr) {
    s.current = s.next;
    if (s.current != nullptr) {
      s.current->busy = 1;
      s.next = source();
    }
  }
  if (s.next != nullptr) s.next->busy = 1;
  if (s.current != nullptr) {
    if (s.current->rate_hz != s.block_rate) {
      s.block_rate = s.current->rate_hz;
      if (device != nullptr && device->change_rate != nullptr) device->change_rate(s.block_rate);
    }
    s.frame = s.current->first;
    const uint16_t count = s.current->frames;
    s.remaining = buffered ? static_cast<uint16_t>(count > 6 ? count - 1 : 5) : count;
    // A block without data counts as empty; it stays current and is released by the following
    // fetch.
    if (s.frame == nullptr) s.remaining = 0;
  } else {
    // Running dry after a block of a single frame is not counted, and neither is it on a buffered
    // device. Otherwise each starved fetch counts again.
    if (s.last_block_length != 1 && !buffered) ++s.underruns;
    s.remaining = 0;
    if (!buffered) {
      // Starved: interrupt only at the tick rate, still ticking the client, until a block
      // with a real rate comes.
      s.tick_countdown = 1;
      s.block_rate = s.client.tick_rate;
      if (device != nullptr && device->change_rate != nullptr) device->change_rate(s.block_rate);
    }
  }
  s.in_fetch = false;
  return s.remaining;
}

// --- mixing --------------------------------------------------------------------------------

int16_t Saturate(int32_t v) {
  return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767));
}

uint8_t OutputByte(int16_t v) {
  // Keeps the high byte and flips its sign bit: -32768 gives 0, 0 gives 80h and 32767 gives FFh.
  return static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) ^ 0x80);
}

int16_t MonoMix(const ChannelFrame& f) {
  return Saturate(int32_t{LeftSum(f)} + RightSum(f));
}

// Adds to each halved side half of this frame's centre plus the whole centre of the previous
// frame. Sums of 4000 and 2000 with a previous centre of 600 give h = 2000, g = 1000, c = 3000,
// spread = 2100, and so 4100 and 3100. Because previous_centre is replaced here, call it once per
// frame.
void SpatialMix(const ChannelFrame& f, int16_t& left, int16_t& right) {
  OutputState& s = Output();
  const int16_t h = static_cast<int16_t>(LeftSum(f) >> 1);
  const int16_t g = static_cast<int16_t>(RightSum(f) >> 1);
  const auto c = static_cast<int16_t>(h + g);
  const int16_t spread = Saturate(int32_t{static_cast<int16_t>(c >> 1)} + s.previous_centre);
  s.previous_centre = c;
  left = Saturate(int32_t{h} + spread);
  right = Saturate(int32_t{g} + spread);
}

// Two running values with feedback of -3/8 and +13/16, made from shifts, are combined into the
// output. From the starting state of -1 each, an input of 1000 gives y1 = 1002, y2 = 997 and the
// result -504.
int16_t Filter(int16_t x) {
  OutputState& s = Output();
  s.filter_y1 = x - (s.filter_y1 >> 2) - (s.filter_y1 >> 3);
  s.filter_y2 = x + (s.filter_y2 >> 1) + (s.filter_y2 >> 2) + (s.filter_y2 >> 4);
  return Saturate((s.filter_y2 - 2 * s.filter_y1) >> 1);
}

// --- interrupt ends -------------------------------------------------------------------------

namespace detail {

// Adds up timer counts and calls the BIOS handler once per 65536 of them, its normal period, so
// the time of day stays right at any sample rate. With an increment of 23814 the third call
// reaches 71442, calls the BIOS and keeps 5906. Either branch acknowledges the interrupt once.
void AdvanceBiosClock() {
  OutputState& s = Output();
  const uint32_t sum = uint32_t{s.clock_accumulator} + s.clock_increment;
  s.clock_accumulator = static_cast<uint16_t>(sum);
  if (sum > 0xFFFF) {
    platform::Regs regs;
    Pc().CallFar(s.saved_timer, regs);  // the BIOS handler acknowledges the controller
  } else {
    Out(kPicPrimary, kEndOfInterrupt);
  }
}

void CallTickHandler() {
  OutputState& s = Output();
  if (!s.client.tick_handler) return;
  // The client's work may last longer than a sample, so further timer interrupts must get through
  // meanwhile. This relies on the current one having been acknowledged already.
  Pc().Sti();
  s.client.tick_handler();
  Pc().Cli();
}

// With call_tick false the tick is still counted and the clock advanced, but the client is not
// called.
void EndTimerInterrupt(bool call_tick) {
  OutputState& s = Output();
  if (s.tick_reload == 0) {
    // No client ticks: every interrupt counts for the BIOS clock.
    AdvanceBiosClock();
    return;
  }
  if (--s.tick_countdown != 0) {
    Out(kPicPrimary, kEndOfInterrupt);
    return;
  }
  // Reloaded before the handler runs, because interrupts nested in it count down from this value.
  s.tick_countdown = s.tick_reload;
  AdvanceBiosClock();
  if (call_tick) CallTickHandler();
}

}  // namespace detail

}  // namespace sound
