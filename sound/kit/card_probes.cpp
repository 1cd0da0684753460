// The kit's card probes: every loop on a port is bounded, so a port with nothing behind
// it (reading FFh) fails a probe within microseconds.
#include <array>
#include <cstdlib>
#include <string>

#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "rtl/system.h"
#include "sound/kit/kit.h"
#include "sound/kit/kit_state.h"

namespace kit {
namespace detail {

namespace {

// A DSP answers within about 100 us. The status polls last 200 us of the machine's time
// (on the ISA bus that is some 200 reads; with the real clock the reads themselves are
// quicker than that), and a read count bounds them all the same.
constexpr int64_t kPollNs = 200'000;
constexpr int kMaxPollReads = 100'000;
constexpr int kIrqWaits = 200;  // waits of 1 us for the IRQ probe

// Polls `port` until (value & mask) == want or the poll time is up.
bool PollPort(uint16_t port, uint8_t mask, uint8_t want) {
  auto& pc = platform::Pc();
  const int64_t deadline = pc.now_ns() + kPollNs;
  for (int i = 0; i < kMaxPollReads; ++i) {
    if ((pc.In8(port) & mask) == want) return true;
    if (pc.now_ns() >= deadline) break;
  }
  return false;
}

bool DspReadReady(uint16_t port) {
  return PollPort(port + 0xE, 0x80, 0x80);
}

bool DspRead(uint16_t port, uint8_t& value) {
  if (!DspReadReady(port)) return false;
  value = platform::Pc().In8(port + 0xA);
  return true;
}

// The IRQ lines a Sound Blaster may be set to, with their vectors.
struct IrqLine {
  uint8_t irq;
  uint8_t vector;
};
constexpr std::array<IrqLine, 6> kSbIrqs = {
    {{2, 0x0A}, {3, 0x0B}, {5, 0x0D}, {7, 0x0F}, {9, 0x71}, {10, 0x72}}};

uint8_t VectorOf(uint8_t irq) {
  return static_cast<uint8_t>(irq < 8 ? 0x08 + irq : 0x68 + irq);
}

}  // namespace

bool DspWrite(uint16_t port, uint8_t value) {
  if (!PollPort(port + 0xC, 0x80, 0)) return false;
  platform::Pc().Out8(port + 0xC, value);
  return true;
}

bool ResetDsp(uint16_t port) {
  auto& pc = platform::Pc();
  pc.Out8(port + 6, 1);
  pc.Wait(3'000);
  pc.Out8(port + 6, 0);
  // The answer comes 20-100 us later; a leftover AAh may wait before it.
  for (int tries = 0; tries < 4; ++tries) {
    uint8_t value = 0;
    if (!DspRead(port, value)) return false;
    if (value == 0xAA) return true;
  }
  return false;
}

bool DspVersion(uint16_t port, uint8_t& major, uint8_t& minor) {
  return DspWrite(port, 0xE1) && DspRead(port, major) && DspRead(port, minor);
}

uint8_t FindDspIrq(uint16_t port) {
  auto& pc = platform::Pc();
  uint8_t found = 0;
  std::array<platform::FarPtr, kSbIrqs.size()> saved{};
  std::array<platform::FarPtr, kSbIrqs.size()> handlers{};
  uint8_t master_mask = pc.In8(0x21);
  uint8_t slave_mask = pc.In8(0xA1);
  for (size_t i = 0; i < kSbIrqs.size(); ++i) {
    IrqLine line = kSbIrqs[i];
    saved[i] = pc.GetVector(line.vector);
    handlers[i] = pc.InstallHandler([line, &found, port](platform::Regs&) {
      auto& m = platform::Pc();
      if (found == 0) found = line.irq;
      m.In8(port + 0xE);
      if (line.irq >= 8) m.Out8(0xA0, 0x20);
      m.Out8(0x20, 0x20);
    });
    pc.SetVector(line.vector, handlers[i]);
  }
  // Lines 2, 3, 5, 7 on the master; 9 and 10 on the slave through line 2.
  pc.Out8(0x21, master_mask & ~0xAC);
  pc.Out8(0xA1, slave_mask & ~0x06);
  if (DspWrite(port, 0xF2)) {
    for (int i = 0; i < kIrqWaits && found == 0; ++i) pc.Wait(1'000);
  }
  pc.Out8(0x21, master_mask);
  pc.Out8(0xA1, slave_mask);
  for (size_t i = 0; i < kSbIrqs.size(); ++i) {
    pc.SetVector(kSbIrqs[i].vector, saved[i]);
    pc.RemoveHandler(handlers[i]);
  }
  return found;
}

// The 8-bit channel the DSP at `port` (interrupting on `irq`) takes its data from: a
// two-byte single-cycle transfer is offered on each candidate channel at once, and the one
// that reaches its terminal count is the card's. The transfers read memory only, so their
// address does not matter (the speaker is off meanwhile); the interrupt at the end of the
// block is taken and acknowledged here, so no stale request is left for whatever handler
// the line has. 0xFF when none moved.
uint8_t FindDspDma(uint16_t port, uint8_t irq) {
  auto& pc = platform::Pc();
  constexpr uint8_t kChannels[] = {1, 3, 0};
  constexpr uint8_t kPage[] = {0x87, 0x83, 0x81, 0x82};
  const uint8_t vector = VectorOf(irq);
  platform::FarPtr saved = pc.GetVector(vector);
  platform::FarPtr handler = pc.InstallHandler([port, irq](platform::Regs&) {
    auto& m = platform::Pc();
    m.In8(port + 0xE);
    if (irq >= 8) m.Out8(0xA0, 0x20);
    m.Out8(0x20, 0x20);
  });
  pc.SetVector(vector, handler);
  const uint16_t mask_port = irq < 8 ? 0x21 : 0xA1;
  const uint8_t mask = pc.In8(mask_port);
  const uint8_t master_mask = pc.In8(0x21);
  pc.Out8(mask_port, static_cast<uint8_t>(mask & ~(1 << (irq & 7))));
  if (irq >= 8) pc.Out8(0x21, master_mask & ~0x04);

  pc.In8(0x08);  // clears the terminal-count bits
  for (uint8_t ch : kChannels) {
    pc.Out8(0x0A, static_cast<uint8_t>(4 | ch));
    pc.Out8(0x0C, 0);
    pc.Out8(0x0B, static_cast<uint8_t>(0x48 | ch));  // single, read, no auto-init
    pc.Out8(static_cast<uint16_t>(ch * 2), 0);
    pc.Out8(static_cast<uint16_t>(ch * 2), 0);
    pc.Out8(static_cast<uint16_t>(ch * 2 + 1), 1);  // two bytes
    pc.Out8(static_cast<uint16_t>(ch * 2 + 1), 0);
    pc.Out8(kPage[ch], 0);
    pc.Out8(0x0A, ch);
  }
  uint8_t found = 0xFF;
  // 10 000 bytes a second: the two bytes take 200 us.
  if (DspWrite(port, 0x40) && DspWrite(port, 156) && DspWrite(port, 0x14) && DspWrite(port, 1) &&
      DspWrite(port, 0)) {
    for (int i = 0; i < 20 && found == 0xFF; ++i) {
      pc.Wait(100'000);
      uint8_t status = pc.In8(0x08);
      for (uint8_t ch : kChannels) {
        if (status & (1 << ch)) {
          found = ch;
          break;
        }
      }
    }
    pc.Wait(100'000);  // the block's interrupt
  }
  for (uint8_t ch : kChannels) pc.Out8(0x0A, static_cast<uint8_t>(4 | ch));
  ResetDsp(port);
  // The DAC holds the last byte it took: back to silence, or it sounds once the speaker
  // is on.
  DspWrite(port, 0x10);
  DspWrite(port, 0x80);

  pc.Out8(mask_port, mask);
  if (irq >= 8) pc.Out8(0x21, master_mask);
  pc.SetVector(vector, saved);
  pc.RemoveHandler(handler);
  return found;
}

}  // namespace detail

namespace {

using detail::DspVersion;
using detail::ResetDsp;

// BLASTER=A220 I5 D1 H5: the settings the user gave, used when they name this port.
void ReadBlaster(SoundCard& card) {
  std::string value = rtl::GetEnv("BLASTER");
  bool this_port = false;
  uint8_t irq = 0, dma = 0xFF, high = 0xFF;
  for (size_t i = 0; i < value.size(); ++i) {
    char key = static_cast<char>(value[i] & ~0x20);
    if (i > 0 && value[i - 1] != ' ') continue;
    long number = std::strtol(value.c_str() + i + 1, nullptr, key == 'A' ? 16 : 10);
    if (key == 'A') this_port = number == card.port;
    if (key == 'I') irq = static_cast<uint8_t>(number);
    if (key == 'D') dma = static_cast<uint8_t>(number);
    if (key == 'H') high = static_cast<uint8_t>(number);
  }
  if (!this_port) return;
  if (irq != 0) card.irq = irq;
  if (dma <= 3) card.dma = dma;
  if (high >= 5 && high <= 7) card.high_dma = high;
}

// The 16's mixer tells its IRQ (80h) and DMA (81h) choice.
void ReadSb16Setup(SoundCard& card) {
  auto& pc = platform::Pc();
  pc.Out8(card.port + 4, 0x80);
  uint8_t irq_bits = pc.In8(card.port + 5);
  pc.Out8(card.port + 4, 0x81);
  uint8_t dma_bits = pc.In8(card.port + 5);
  constexpr uint8_t kIrqOfBit[4] = {2, 5, 7, 10};
  for (int b = 0; b < 4 && irq_bits != 0xFF; ++b) {
    if (irq_bits & (1 << b)) card.irq = kIrqOfBit[b];
  }
  if (dma_bits == 0xFF) return;
  for (int ch : {0, 1, 3}) {
    if (dma_bits & (1 << ch)) card.dma = static_cast<uint8_t>(ch);
  }
  for (int ch : {5, 6, 7}) {
    if (dma_bits & (1 << ch)) card.high_dma = static_cast<uint8_t>(ch);
  }
}

// Finds a Sound Blaster whose DSP major version lies in [low, high].
bool ProbeSbFamily(SoundCard& card, uint8_t low, uint8_t high) {
  for (uint16_t port : kSoundBlasterPorts) {
    if (!ResetDsp(port)) continue;
    uint8_t major = 0, minor = 0;
    if (!DspVersion(port, major, minor) || major < low || major > high) continue;
    SoundCard found;
    found.port = port;
    found.version_major = major;
    found.version_minor = minor;
    found.dma = 1;
    found.high_dma = 5;
    if (major >= 4) {
      found.type = kCardSoundBlaster16;
      found.name = "SoundBlaster 16";
      ReadSb16Setup(found);
    } else if (major == 3) {
      found.type = kCardSoundBlasterPro;
      found.name = "SoundBlaster Pro";
    } else {
      found.type = kCardSoundBlaster;
      found.name = "SoundBlaster";
    }
    if (found.irq == 0) found.irq = detail::FindDspIrq(port);
    if (major < 4 && found.irq != 0) {
      uint8_t dma = detail::FindDspDma(port, found.irq);
      if (dma != 0xFF) found.dma = dma;
    }
    ReadBlaster(found);
    if (found.irq == 0) continue;  // a DSP that never interrupts cannot be driven
    card = found;
    return true;
  }
  return false;
}

}  // namespace

uint8_t detail::Sb16HighDma(uint16_t port) {
  SoundCard probe;
  probe.port = port;
  probe.high_dma = 5;
  ReadSb16Setup(probe);
  ReadBlaster(probe);
  return probe.high_dma;
}

// The Aria answers at 290h-2A0h: its status port (base + 2) reads with the top bits clear
// and a write to the control port (base + 4) reads back. A floating bus fails both.
bool ProbeAria(SoundCard& card) {
  auto& pc = platform::Pc();
  for (uint16_t port : {0x290, 0x280, 0x2A0, 0x2B0}) {
    if (pc.In8(port + 2) == 0xFF) continue;
    pc.Out8(port + 4, 0x40);
    if ((pc.In8(port + 4) & 0xC0) != 0x40) continue;
    card = SoundCard{};
    card.type = kCardAria;
    card.name = "Aria";
    card.port = port;
    return true;
  }
  return false;
}

// The Pro Audio Spectrum family: its interrupt control register (0B89h) takes a written
// value back inverted at the board's ID port (0B8Bh); a floating bus reads FFh.
bool ProbeProAudioSpectrum(SoundCard& card) {
  auto& pc = platform::Pc();
  uint8_t id = pc.In8(0x0B8B);
  if (id == 0xFF) return false;
  pc.Out8(0x0B8B, id ^ 0xE0);
  uint8_t back = pc.In8(0x0B8B);
  pc.Out8(0x0B8B, id);
  if (back != id) return false;
  card = SoundCard{};
  card.type = (id & 0x08) ? kCardProAudio16 : kCardProAudioPlus;
  card.name = card.type == kCardProAudio16 ? "Pro Audio Spectrum 16" : "Pro Audio Spectrum Plus";
  card.port = 0x388;
  return true;
}

bool ProbeSoundBlaster16(SoundCard& card) {
  return ProbeSbFamily(card, 4, 0xFF);
}
bool ProbeSoundBlasterPro(SoundCard& card) {
  return ProbeSbFamily(card, 3, 3);
}
bool ProbeSoundBlaster(SoundCard& card) {
  return ProbeSbFamily(card, 1, 2);
}

bool DetectCard(SoundCard& card) {
  for (auto* probe : {ProbeAria, ProbeProAudioSpectrum, ProbeSoundBlaster16, ProbeSoundBlasterPro,
                      ProbeSoundBlaster}) {
    if (probe(card)) return true;
  }
  return false;
}

}  // namespace kit
