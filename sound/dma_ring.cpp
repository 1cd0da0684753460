// The Sound Blaster Pro and 16 output: stereo 8-bit frames through a 3500-byte ring that
// the DMA channel reads over and over (auto-initialise), played by a chain of DSP
// transfers, one per block the client hands out. Each block-end interrupt of the card
// starts the next transfer and refills the ring behind the DSP; the timer runs at the
// client's tick rate and, as a watchdog, restarts a chain that has stalled.
#include <cstdint>

#include "sound/sample_output.h"
#include "sound/sample_output_detail.h"
#include "sound/sound_blaster.h"

namespace sound {

using namespace detail;

namespace {

// Keeps the card playing by handing prepared blocks from one interrupt to the next. RingStart sets
// up the card, points the DMA channel at the ring and hooks both interrupts. FillRing writes a
// fetched block into the ring and adds its frames to pending_transfer; StartTransfer sends that
// total to the DSP, clears it and fills for the transfer after. The card interrupt repeats this
// step, and the timer takes it over when the chain is idle or silent. RingStop has the card
// interrupt end the chain. All of them share Output() and the card state in DeviceList().
constexpr uint8_t kCmdTimeConstant = 0x40;
constexpr uint8_t kCmdSingle8 = 0x14;
constexpr uint8_t kCmdBlockSize = 0x48;
constexpr uint8_t kCmdHighSpeed = 0x91;
constexpr uint8_t kCmdAuto8 = 0xC6;
constexpr uint8_t kCmdAuto16 = 0xB6;
constexpr uint8_t kCmdContinue8 = 0x45;
constexpr uint8_t kCmdContinue16 = 0x47;
constexpr uint8_t kCmdExit8 = 0xDA;
constexpr uint8_t kCmdExit16 = 0xD9;
constexpr uint8_t kModeStereo = 0x20;
constexpr uint8_t kMixerOutput = 0x0E;
constexpr uint8_t kMixerStereoBit = 0x02;
constexpr uint16_t kMinRate = 4000;
constexpr uint16_t kMaxLowSpeedRate = 21800;
constexpr uint16_t kMinTransfer = 10;
constexpr uint8_t kWatchdogLimit = 20;
constexpr uint8_t kWatchdogMax = 100;
// How long Stop waits for the last block's interrupt, at most.
constexpr int64_t kStopWaitNs = 500 * platform::kNsPerMs;

// DMA ports by channel: page register; address and count ports; mask, mode and flip-flop.
constexpr uint16_t kPagePorts[8] = {0x87, 0x83, 0x81, 0x82, 0, 0x8B, 0x89, 0x8A};

struct DmaPorts {
  uint16_t address, count, mask, mode, flip_flop;
};
// The second controller's ports lie two apart, the first one's side by side: channel 1 gets 0x02
// and 0x03, channel 5 gets 0xC4 and 0xC6.
DmaPorts DmaPortsOf(int channel) {
  const int c = channel & 3;
  if (channel < 4) {
    return {static_cast<uint16_t>(c * 2), static_cast<uint16_t>(c * 2 + 1), 0x0A, 0x0B, 0x0C};
  }
  return {static_cast<uint16_t>(0xC0 + c * 4), static_cast<uint16_t>(0xC2 + c * 4), 0xD4, 0xD6,
          0xD8};
}

SoundBlasterState& Card() {
  return DeviceList().sb;
}

int Channel() {
  return DeviceList().sb_dma & 7;
}

bool HighLine() {
  return DeviceList().sb_irq >= 8;
}

void ProgramDma() {
  const OutputClient& c = Client();
  const int channel = Channel();
  if (channel == 2 || channel == 4) return;  // the floppy's and the cascade
  const DmaPorts p = DmaPortsOf(channel);
  const uint32_t linear = c.dma_ring.Linear();
  const bool wide = channel >= 4;
  const uint32_t address = wide ? (linear >> 1) & 0xFFFF : linear & 0xFFFF;
  const uint16_t count = kRingBytes - 1;
  // The channel stays masked while its registers change, and the flip-flop reset makes the
  // controller take the first byte of each pair as the low one.
  Out(p.mask, static_cast<uint8_t>(4 | (channel & 3)));
  Out(p.flip_flop, 0);
  Out(p.mode, static_cast<uint8_t>(0x58 | (channel & 3)));
  Out(p.address, static_cast<uint8_t>(address));
  Out(p.address, static_cast<uint8_t>(address >> 8));
  Out(p.count, static_cast<uint8_t>(count));
  Out(p.count, static_cast<uint8_t>(count >> 8));
  // The controller does not carry from the address into the page register, so the ring must lie
  // within one 64 KB page.
  Out(kPagePorts[channel], static_cast<uint8_t>(linear >> 16));
  Out(p.mask, static_cast<uint8_t>(channel & 3));
}

// The ring offset the DMA channel is at now.
uint16_t DmaPosition() {
  const DmaPorts p = DmaPortsOf(Channel());
  Out(p.flip_flop, 0);
  // The counter runs down, so 3499 means the ring's first byte and 0 its last. The low byte is
  // read in a statement of its own because both halves come from the same port, low one first.
  const uint8_t lo = In(p.count);
  const uint16_t count = static_cast<uint16_t>(lo | In(p.count) << 8);
  return static_cast<uint16_t>(Client().dma_ring.offset + (kRingBytes - 1) - count);
}

void SendTimeConstant() {
  OutputState& s = Output();
  // A negative value means that no rate change is waiting.
  if (s.pending_tc < 0) return;
  const bool sb16 = Card().sb16;
  if (sb16) DspWrite(s.sixteen_bit ? kCmdExit16 : kCmdExit8);
  DspWrite(kCmdTimeConstant);
  DspWrite(static_cast<uint8_t>(s.pending_tc));
  s.pending_tc = -1;
  if (sb16) DspWrite(s.sixteen_bit ? kCmdContinue16 : kCmdContinue8);
}

// One block into the ring behind the write position, as far as the DSP has left room.
void FillRing() {
  OutputState& s = Output();
  const OutputClient& c = s.client;
  const uint16_t frames = FetchBlock();
  s.pending_transfer = static_cast<uint16_t>(s.pending_transfer + frames);
  if (frames < kMinTransfer || s.frame == nullptr) return;
  // Room reaches from the write position to the byte the DMA is at: at ring offsets 3000 and 100
  // it is 100 - 3000 + 3500 = 600 bytes, or 300 stereo frames. Equal positions give 0, which is
  // taken as no limit.
  int room = DmaPosition() - s.ring_write;
  if (room < 0) room += kRingBytes;
  const int bytes_per_frame = s.stereo ? 2 : 1;
  uint32_t count = frames;
  if (room != 0 && count * bytes_per_frame > static_cast<uint32_t>(room)) {
    count = static_cast<uint32_t>(room / bytes_per_frame);
  }
  platform::Memory& memory = Pc().memory();
  const uint32_t segment_base = uint32_t{c.dma_ring.segment} << 4;
  auto put = [&](uint8_t value) {
    memory.Write8(segment_base + s.ring_write, value);
    if (++s.ring_write >= c.dma_ring_end)
      s.ring_write = static_cast<uint16_t>(s.ring_write - kRingBytes);
  };
  for (uint32_t i = 0; i < count; ++i) {
    const ChannelFrame& frame = s.frame[i];
    if (s.stereo) {
      int16_t left = 0, right = 0;
      SpatialMix(frame, left, right);
      put(OutputByte(left));
      put(OutputByte(right));
    } else {
      const int16_t m = MonoMix(frame);
      put(OutputByte(c.filter_on != 0 ? Filter(m) : m));
    }
  }
  // The source moves past the whole block even when the ring took less, so frames that found no
  // room are dropped, not kept for the next call.
  s.frame += frames;
  s.remaining = 0;
}

void DspTransfer(uint16_t frames) {
  OutputState& s = Output();
  if (frames < kMinTransfer) return;
  // The DSP takes the byte count less one: 100 stereo frames are 200 bytes, sent as 199.
  const auto length = static_cast<uint16_t>((s.stereo ? 2 * frames : frames) - 1);
  const SoundBlasterState& card = Card();
  if (card.sb16 && (s.stereo || s.sixteen_bit)) {
    // The 16 keeps its last block length, so an equal one needs only the continue command. The
    // 0xFFFF set at the start and on running dry forces the full command.
    if (length == s.last_transfer) {
      DspWrite(s.sixteen_bit ? kCmdContinue16 : kCmdContinue8);
    } else {
      DspWrite(s.sixteen_bit ? kCmdAuto16 : kCmdAuto8);
      DspWrite(s.stereo ? kModeStereo : 0x00);
      DspWrite(static_cast<uint8_t>(length));
      DspWrite(static_cast<uint8_t>(length >> 8));
    }
  } else if (card.high_speed) {
    if (length != s.last_transfer) {
      DspWrite(kCmdBlockSize);
      DspWrite(static_cast<uint8_t>(length));
      DspWrite(static_cast<uint8_t>(length >> 8));
    }
    DspWrite(kCmdHighSpeed);
  } else {
    DspWrite(kCmdSingle8);
    DspWrite(static_cast<uint8_t>(length));
    DspWrite(static_cast<uint8_t>(length >> 8));
  }
  s.last_transfer = length;
}

void StartTransfer() {
  OutputState& s = Output();
  if (s.pending_transfer == 0) {
    // No block was ready in time. Two fetches are tried at once, and if both bring nothing the
    // chain goes idle until a timer interrupt tries again.
    ++s.underruns;
    FillRing();
    FillRing();
    if (s.pending_transfer == 0) {
      s.idle = 1;
      // The 16's transfers repeat by themselves: end the one under way, so that a dry
      // source is silence, and start afresh when blocks come again.
      if (Card().sb16 && s.last_transfer != 0xFFFF) {
        DspWrite(s.sixteen_bit ? kCmdExit16 : kCmdExit8);
        s.last_transfer = 0xFFFF;
      }
      return;
    }
  }
  s.idle = 0;
  SendTimeConstant();
  DspTransfer(s.pending_transfer);
  // Cleared before the refill because FillRing adds to it: two blocks of 110 frames leave 220 for
  // the next transfer.
  s.pending_transfer = 0;
  FillRing();
  FillRing();
}

void Acknowledge() {
  const SbPorts& p = Card().ports;
  // Both ports are read, so that the request is released whether a 16-bit or an 8-bit transfer
  // raised it.
  In(p.ack16);
  In(p.read_status);
}

void CardInterrupt() {
  OutputState& s = Output();
  Acknowledge();
  s.watchdog = 0;
  // During a stop no further transfer is started, and the flag set here is what RingStop waits
  // for.
  if (s.stop_request) {
    s.stop_acknowledged = true;
    s.idle = 1;
  } else {
    StartTransfer();
  }
  if (HighLine()) Out(kPicSecondary, kEndOfInterrupt);
  Out(kPicPrimary, kEndOfInterrupt);
}

uint8_t CardVector() {
  const uint16_t irq = DeviceList().sb_irq & 15;
  // IRQ 7 gives vector 0x0F, IRQ 10 gives 0x72.
  return static_cast<uint8_t>(irq < 8 ? irq + 8 : irq + 0x68);
}

void HookCard() {
  OutputState& s = Output();
  // Hooking twice would save our own handler as the one to restore.
  if (s.card_hooked) return;
  s.card_vector = CardVector();
  s.saved_card = Pc().GetVector(s.card_vector);
  s.card_handler = Pc().InstallHandler([](platform::Regs&) { CardInterrupt(); });
  Pc().SetVector(s.card_vector, s.card_handler);
  s.card_hooked = true;
  const int irq = DeviceList().sb_irq & 15;
  if (irq < 8) {
    Out(0x21, static_cast<uint8_t>(In(0x21) & ~(1 << irq)));
  } else {
    Out(0xA1, static_cast<uint8_t>(In(0xA1) & ~(1 << (irq - 8))));
    Out(0x21, static_cast<uint8_t>(In(0x21) & ~(1 << 2)));
  }
}

void UnhookCard() {
  OutputState& s = Output();
  if (!s.card_hooked) return;
  Pc().SetVector(s.card_vector, s.saved_card);
  Pc().RemoveHandler(s.card_handler);
  s.card_hooked = false;
  const int irq = DeviceList().sb_irq & 15;
  if (irq < 8) {
    Out(0x21, static_cast<uint8_t>(In(0x21) | 1 << irq));
  } else {
    Out(0xA1, static_cast<uint8_t>(In(0xA1) | 1 << (irq - 8)));
  }
}

void SetMixerStereo() {
  const SbPorts& p = Card().ports;
  Out(p.mixer_index, kMixerOutput);
  // The register is read first so that its other bits survive.
  const uint8_t value = In(p.mixer_data);
  Out(p.mixer_index, kMixerOutput);
  Out(p.mixer_data, static_cast<uint8_t>(value | kMixerStereoBit));
}

}  // namespace

uint16_t RingNearestRate(uint16_t rate_hz) {
  const SoundBlasterState& card = Card();
  const bool stereo = Output().stereo;
  // The lower limit also keeps the subtraction below from wrapping: 256,000,000 / rate exceeds
  // 65536 for rates under 3907.
  uint32_t rate = rate_hz < kMinRate ? kMinRate : rate_hz;
  // Without high speed the rate is capped on every card; on cards other than the 16, stereo is
  // capped even with it.
  const bool limited = card.sb16 ? !card.high_speed : !card.high_speed || stereo;
  if (limited && rate > kMaxLowSpeedRate) rate = kMaxLowSpeedRate;
  const uint32_t scale = card.sb16 ? 256'000'000 : 128'000'000;
  const uint32_t clock = card.sb16 ? 1'000'000 : 500'000;
  const uint32_t tc = ((65536 - scale / rate) >> 8) & 0xFF;
  // The two neighbouring steps are compared and a tie goes to the first. On a 16 capped to 21800,
  // tc is 210, giving 1,000,000 / 46 = 21739 and 1,000,000 / 45 = 22222, so 21739 is returned. At
  // tc 255 there is no faster step, and dividing by zero is avoided.
  const uint32_t a = clock / (256 - tc);
  const uint32_t b = tc < 255 ? clock / (255 - tc) : a;
  auto distance = [&](uint32_t x) { return x > rate ? x - rate : rate - x; };
  return static_cast<uint16_t>(distance(b) < distance(a) ? b : a);
}

uint8_t RingTimeConstant(uint16_t rate_hz) {
  const uint32_t k = Output().stereo && Card().pro ? 1 : 2;
  // Zero is raised to 1 to avoid dividing by it. With k = 2, a rate of 21739 gives 256,000,000 /
  // 21739 = 11776 and (65536 - 11776) >> 8 = 210.
  const uint32_t rate = rate_hz == 0 ? 1 : rate_hz;
  return static_cast<uint8_t>(((65536 - (128'000'000u * k) / rate) >> 8) & 0xFF);
}

namespace detail {

uint16_t RingNearest(uint16_t rate_hz) {
  return RingNearestRate(rate_hz);
}

void RingChangeRate(uint16_t rate_hz) {
  OutputState& s = Output();
  SetTimerRate(s.client.tick_rate);
  const uint16_t rate = RingNearestRate(rate_hz);
  const uint32_t k = s.stereo && Card().pro ? 1 : 2;
  const uint8_t tc = RingTimeConstant(rate);
  // Only queued here: StartTransfer sends it just before its next transfer, so the rate does not
  // change in the middle of a block.
  s.pending_tc = tc;
  s.actual_rate = static_cast<uint16_t>((500'000u * k) / (256u - tc));
}

void RingStart(uint16_t rate_hz) {
  OutputState& s = Output();
  s.stereo = true;
  s.sixteen_bit = false;
  s.last_transfer = 0xFFFF;
  s.pending_transfer = 0;
  s.watchdog = 0;
  DetectSoundBlaster();
  InitSoundBlaster();
  DetectSoundBlasterPro();
  if (!Card().detected) {
    // No card: only the ticks and the BIOS clock go on; no port of a base never found is
    // written.
    SetTimerRate(s.client.tick_rate);
    HookTimer();
    return;
  }
  HookCard();
  // The channel must point at the ring before the first DSP transfer asks for data.
  ProgramDma();
  if (Card().pro) SetMixerStereo();
  RingChangeRate(rate_hz);
  HookTimer();
  SendTimeConstant();
  // A stop request left from an earlier run would make the first card interrupt end the chain.
  s.stop_request = s.stop_acknowledged = false;
}

void RingTimerInterrupt() {
  OutputState& s = Output();
  if (!Card().detected) {
    AdvanceBiosClock();
    CallTickHandler();
    return;
  }
  // The count is cleared by the card interrupt, so after 20 ticks without one each further tick
  // tries again until the card answers.
  if (s.watchdog >= kWatchdogLimit) {
    Acknowledge();
    StartTransfer();
  } else if (s.idle != 0) {
    HookTimer();
    StartTransfer();
  }
  if (s.watchdog < kWatchdogMax) ++s.watchdog;
  AdvanceBiosClock();
  // Interrupts are let in during the client's tick handler, so that a long one does not hold up
  // the card's next transfer.
  Pc().Sti();
  if (!s.stop_request) {
    if (s.client.tick_handler) s.client.tick_handler();
    if (s.pending_transfer == 0) {
      // The card interrupt also changes pending_transfer and the write position, so the refill
      // runs with interrupts off.
      Pc().Cli();
      FillRing();
    }
  }
  Pc().Cli();
}

void RingStop() {
  OutputState& s = Output();
  // Without a hooked card there is no chain to end and no port to write.
  if (!s.card_hooked) return;
  s.stop_request = true;
  platform::Machine& pc = Pc();
  // The wait below ends early only through the card interrupt, so interrupts must be on. An idle
  // chain raises none and is not waited for.
  pc.Sti();
  const int64_t until = pc.now_ns() + kStopWaitNs;
  while (!s.stop_acknowledged && s.idle == 0 && pc.now_ns() < until) pc.Wait(platform::kNsPerMs);
  pc.Cli();
  // The 16 repeats an auto-initialised block until told to end.
  if (Card().sb16) DspWrite(s.sixteen_bit ? kCmdExit16 : kCmdExit8);
  UnhookCard();
}

}  // namespace detail

}  // namespace sound
