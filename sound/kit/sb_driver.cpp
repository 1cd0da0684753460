// The Sound Blaster family driver: a DMA ring of two halves in conventional memory, the
// card's interrupt refilling the half just played from the mixer (or the module player).
#include <algorithm>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "sound/kit/kit_state.h"

namespace kit::detail {

namespace {

constexpr uint32_t kMinRing = 256;
constexpr uint32_t kMaxRing = 32760;  // twice it still fits one heap block

// Register ports of one DMA channel. mask, mode and flip_flop are shared by the four channels of
// its controller.
struct DmaPorts {
  uint16_t address, count, page, mask, mode, flip_flop;
};

// Channels 0 to 3 sit on the byte controller with registers one port apart, 4 to 7 on the word
// controller with registers two apart. Channel 1 gives address port 0x02 and count port 0x03;
// channel 5 gives c = 1, so 0xC4 and 0xC6. The table is indexed by the full channel number, which
// must stay below 8.
DmaPorts PortsOf(uint8_t channel) {
  constexpr uint16_t kPage[8] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};
  if (channel < 4) {
    return {static_cast<uint16_t>(channel * 2),
            static_cast<uint16_t>(channel * 2 + 1),
            kPage[channel],
            0x0A,
            0x0B,
            0x0C};
  }
  uint16_t c = channel - 4;
  return {static_cast<uint16_t>(0xC0 + c * 4),
          static_cast<uint16_t>(0xC2 + c * 4),
          kPage[channel],
          0xD4,
          0xD6,
          0xD8};
}

bool Sixteen(const KitState& kit) {
  return kit.card.type == kCardSoundBlaster16;
}

// Bit 2 sets or clears the mask and the low two bits pick the channel within its controller, so
// channel 5 is written as 1.
void MaskDma(uint8_t channel, bool mask) {
  platform::Pc().Out8(PortsOf(channel).mask, static_cast<uint8_t>((mask ? 4 : 0) | (channel & 3)));
}

// The ring as one auto-initialised read (memory to device) transfer.
void ProgramDma(const DriverState& d) {
  auto& pc = platform::Pc();
  DmaPorts p = PortsOf(d.dma);
  // Word channels take address and count in 16-bit units. Address bit 16 then travels in the word
  // address, so page bit 0 is dropped: a ring at 0x3A000 gives address 0xD000 and page 0x02.
  bool words = d.dma >= 4;
  uint32_t units = words ? d.ring_bytes / 2 : d.ring_bytes;
  uint32_t address = words ? (d.ring_linear >> 1) & 0xFFFF : d.ring_linear & 0xFFFF;
  uint8_t page = static_cast<uint8_t>((d.ring_linear >> 16) & (words ? 0xFE : 0xFF));
  // The channel stays masked until all registers are set, so no transfer can run on a half-written
  // address or count.
  MaskDma(d.dma, true);
  // Resets the byte pointer, so that the next write to the address or count port is taken as the
  // low byte.
  pc.Out8(p.flip_flop, 0);
  pc.Out8(p.mode, static_cast<uint8_t>(0x58 | (d.dma & 3)));
  pc.Out8(p.address, static_cast<uint8_t>(address & 0xFF));
  pc.Out8(p.address, static_cast<uint8_t>(address >> 8));
  // The controller counts one past the programmed value, hence units - 1.
  pc.Out8(p.count, static_cast<uint8_t>((units - 1) & 0xFF));
  pc.Out8(p.count, static_cast<uint8_t>((units - 1) >> 8));
  pc.Out8(p.page, page);
  MaskDma(d.dma, false);
}

// Half 0 or 1 of the ring. The player takes precedence over a bare mixer; with neither, the half
// gets silence, which is 0x80 for unsigned 8-bit samples and 0 for signed 16-bit ones.
void FillHalf(int half) {
  auto& kit = Kit();
  auto& d = kit.driver;
  uint32_t half_bytes = d.ring_bytes / 2;
  std::span<uint8_t> out =
      platform::Pc().memory().Ram(d.ring_linear + half * half_bytes, half_bytes);
  size_t frames = half_bytes / d.format.FrameBytes();
  if (kit.player_used) {
    kit.player.Render(out.data(), frames);
  } else if (kit.mixer.is_open()) {
    kit.mixer.Mix(out.data(), frames);
  } else {
    std::memset(out.data(), d.format.bits == 8 ? 0x80 : 0, out.size());
  }
}

// DSP 1.x/2.x: one single-cycle block of a half.
void StartBlock(const KitState& kit) {
  uint16_t port = kit.card.port;
  // The DSP takes the length less one. The DMA channel wraps by itself, so successive blocks walk
  // through the two halves in turn.
  uint32_t len = kit.driver.ring_bytes / 2 - 1;
  DspWrite(port, 0x14);
  DspWrite(port, static_cast<uint8_t>(len & 0xFF));
  DspWrite(port, static_cast<uint8_t>(len >> 8));
}

void OnCardIrq(platform::Regs&) {
  auto& kit = Kit();
  auto& d = kit.driver;
  auto& pc = platform::Pc();
  // Reading this port acknowledges the interrupt at the card: base + 0xF for 16-bit transfers,
  // base + 0xE for 8-bit ones.
  pc.In8(kit.card.port + (Sixteen(kit) ? 0xF : 0xE));
  if (d.started) {
    // Restarted before the refill, so that the other half is already playing while FillHalf works
    // on the finished one. The other cards run auto-initialised and need no restart.
    if (kit.card.type == kCardSoundBlaster) StartBlock(kit);
    FillHalf(d.next_half);
    d.next_half ^= 1;
  }
  // An IRQ from the slave controller needs an end-of-interrupt at both controllers, the slave's
  // first.
  if (kit.card.irq >= 8) pc.Out8(0xA0, 0x20);
  pc.Out8(0x20, 0x20);
}

// Changes only bit 1 of mixer register 0x0E and writes the other bits back as read.
void SetMixerStereo(uint16_t port, bool on) {
  auto& pc = platform::Pc();
  pc.Out8(port + 4, 0x0E);
  uint8_t value = pc.In8(port + 5);
  pc.Out8(port + 4, 0x0E);
  pc.Out8(port + 5, static_cast<uint8_t>(on ? (value | 0x02) : (value & ~0x02)));
}

// The ring in the heap, placed so that it crosses no DMA page: a block twice its size
// always holds such a ring.
bool PlaceRing(DriverState& d, bool words) {
  auto* dos = platform::Pc().Find<platform::Dos>();
  if (!dos) return false;
  auto charge = rtl::TryChargeMem(d.ring_bytes * 2);
  if (!charge) return false;
  uint32_t heap_base = platform::Pc().profile().conv_kb * 1024 - dos->heap().capacity();
  uint32_t start = heap_base + charge->block().offset;
  uint32_t page = words ? 0x20000 : 0x10000;
  // With 64 KB pages, a ring of 0x2000 bytes at 0x2F000 would end at 0x30FFF, so it moves up to
  // 0x30000. The move is always shorter than the ring, so the end stays within the doubled block.
  if (start / page != (start + d.ring_bytes - 1) / page) start = (start / page + 1) * page;
  d.ring_linear = start;
  d.ring_charge = std::move(*charge);
  return true;
}

}  // namespace

// Everything that can fail comes before the interrupt vector is taken. Success leaves the card
// silent until StartDriver.
bool OpenDriver(uint32_t rate_hz, uint16_t buffer_bytes) {
  auto& kit = Kit();
  auto& d = kit.driver;
  const SoundCard& card = kit.card;
  if (card.type != kCardSoundBlaster && card.type != kCardSoundBlasterPro && !Sixteen(kit)) {
    return false;
  }
  if (!ResetDsp(card.port)) return false;
  auto& pc = platform::Pc();
  uint32_t max_rate = Sixteen(kit) ? 44100 : 22050;
  uint32_t rate = std::clamp<uint32_t>(rate_hz, 4000, max_rate);
  d.format.bits = Sixteen(kit) ? 16 : 8;
  d.format.channels = card.type == kCardSoundBlaster ? 1 : 2;
  d.dma = Sixteen(kit) ? card.high_dma : card.dma;
  // Channel 4 links the two DMA controllers and carries no device.
  if (d.dma > 7 || d.dma == 4) return false;
  uint32_t frame = static_cast<uint32_t>(d.format.FrameBytes());
  uint32_t ring = std::clamp<uint32_t>(buffer_bytes, kMinRing, kMaxRing);
  // Rounded down so that each half holds whole frames: 1003 bytes with 2-byte frames become 1000.
  d.ring_bytes = ring / (2 * frame) * (2 * frame);
  if (!PlaceRing(d, d.dma >= 4)) return false;

  if (Sixteen(kit)) {
    DspWrite(card.port, 0x41);
    DspWrite(card.port, static_cast<uint8_t>(rate >> 8));
    DspWrite(card.port, static_cast<uint8_t>(rate & 0xFF));
  } else {
    uint32_t bytes_per_s = rate * d.format.channels;
    // The time constant encodes a whole number of microseconds per byte. 22000 Hz mono gives 45,
    // so tc is 211 and the real rate 22222 Hz, which is stored below for the format. The 4000 Hz
    // minimum keeps the period at 250 or less, so tc fits its byte.
    uint32_t tc = 256 - 1'000'000 / bytes_per_s;
    DspWrite(card.port, 0x40);
    DspWrite(card.port, static_cast<uint8_t>(tc));
    rate = 1'000'000 / (256 - tc) / d.format.channels;
    DspWrite(card.port, 0xD1);  // speaker on
    if (card.type == kCardSoundBlasterPro) SetMixerStereo(card.port, true);
  }
  d.rate_hz = rate;
  d.format.rate_hz = rate;
  d.next_half = 0;

  // IRQs 0 to 7 use vectors 0x08 to 0x0F, and 8 to 15 use 0x70 to 0x77: IRQ 10 gives 0x72.
  d.vector = static_cast<uint8_t>(card.irq < 8 ? 0x08 + card.irq : 0x68 + card.irq);
  pc.Cli();
  d.old_vector = pc.GetVector(d.vector);
  d.handler = pc.InstallHandler(OnCardIrq);
  pc.SetVector(d.vector, d.handler);
  uint16_t mask_port = card.irq < 8 ? 0x21 : 0xA1;
  uint8_t bit = static_cast<uint8_t>(1 << (card.irq & 7));
  uint8_t mask = pc.In8(mask_port);
  d.irq_was_masked = (mask & bit) != 0;
  pc.Out8(mask_port, static_cast<uint8_t>(mask & ~bit));
  if (card.irq >= 8) pc.Out8(0x21, pc.In8(0x21) & ~0x04);
  pc.Sti();
  d.open = true;
  d.started = false;
  return true;
}

void StartDriver() {
  auto& kit = Kit();
  auto& d = kit.driver;
  if (!d.open || d.started) return;
  const SoundCard& card = kit.card;
  // Filled in playing order, since each call takes the next stretch of sound. The first interrupt
  // then finds half 0 played and ready for refilling.
  FillHalf(0);
  FillHalf(1);
  d.next_half = 0;
  ProgramDma(d);
  uint32_t half = d.ring_bytes / 2;
  // Set before the DSP command, because OnCardIrq refills nothing while this is false.
  d.started = true;
  if (Sixteen(kit)) {
    // One interrupt per half: a ring of 2048 bytes has halves of 512 words, so 511 is sent.
    uint32_t len = half / 2 - 1;  // words
    DspWrite(card.port, 0xB6);
    DspWrite(card.port, 0x30);  // signed, stereo
    DspWrite(card.port, static_cast<uint8_t>(len & 0xFF));
    DspWrite(card.port, static_cast<uint8_t>(len >> 8));
  } else if (card.type == kCardSoundBlasterPro) {
    // Command 0x48 sets the block length in bytes less one; the start command after it takes no
    // length.
    uint32_t len = half - 1;
    DspWrite(card.port, 0x48);
    DspWrite(card.port, static_cast<uint8_t>(len & 0xFF));
    DspWrite(card.port, static_cast<uint8_t>(len >> 8));
    // Stereo bytes above 23 000 a second need the high-speed command.
    DspWrite(card.port, d.rate_hz * 2 > 23'000 ? 0x90 : 0x1C);
  } else {
    StartBlock(kit);
  }
}

void CloseDriver() {
  auto& kit = Kit();
  auto& d = kit.driver;
  if (!d.open) return;
  auto& pc = platform::Pc();
  const SoundCard& card = kit.card;
  if (Sixteen(kit) && d.started) DspWrite(card.port, 0xD9);
  // The card must stop before its handler is removed and the ring's memory released.
  ResetDsp(card.port);  // ends any transfer, high speed included
  if (card.type == kCardSoundBlasterPro) SetMixerStereo(card.port, false);
  MaskDma(d.dma, true);
  pc.Cli();
  uint16_t mask_port = card.irq < 8 ? 0x21 : 0xA1;
  uint8_t bit = static_cast<uint8_t>(1 << (card.irq & 7));
  if (d.irq_was_masked) pc.Out8(mask_port, pc.In8(mask_port) | bit);
  // The old vector goes back first, so the interrupt never points at a removed handler.
  pc.SetVector(d.vector, d.old_vector);
  pc.RemoveHandler(d.handler);
  pc.Sti();
  d.ring_charge.Reset();
  d.open = false;
  d.started = false;
}

}  // namespace kit::detail
