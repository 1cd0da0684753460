// The Sound Blaster Pro mixer operations.
#include "sound/pro_mixer.h"

#include "platform/machine/run.h"

namespace sound {

namespace {

// Indexed by operation number 1 to 6, not by register address. Entry 0 only fills the gap, since
// the reset writes register 0 directly.
constexpr uint8_t kLevelRegister[] = {0, 0x22, 0x04, 0x26, 0x28, 0x0A, 0x2E};
constexpr uint8_t kOutputRegister = 0x0E;
constexpr uint8_t kInputRegister = 0x0C;
constexpr uint8_t kFmRoutingRegister = 0x06;
constexpr uint8_t kFmRegister = 0x26;
constexpr uint8_t kStereoBit = 0x02;
constexpr uint8_t kFilterBit = 0x20;

// The mixer is reached in two steps: the register number goes to the index port, then the value
// passes through the port after it. The callers must have checked that index_port is not 0.
uint8_t Read(uint8_t reg) {
  platform::Machine& pc = platform::Pc();
  const uint16_t index = Mixer().index_port;
  pc.Out8(index, reg);
  return pc.In8(static_cast<uint16_t>(index + 1));
}

void Write(uint8_t reg, uint8_t value) {
  platform::Machine& pc = platform::Pc();
  const uint16_t index = Mixer().index_port;
  pc.Out8(index, reg);
  pc.Out8(static_cast<uint16_t>(index + 1), value);
}

// The nibble mask of a side choice: 40h left (high nibble), 80h right, both otherwise.
uint8_t SideMask(uint8_t op) {
  switch (op & kMixerBoth) {
    case kMixerLeft:
      return 0xF0;
    case kMixerRight:
      return 0x0F;
    default:
      return 0xFF;
  }
}

// Reads the register first so that its other bits survive. The stereo bit and the output filter
// bit share register 0Eh, so a plain write for one would change the other.
void SetBit(uint8_t reg, uint8_t bit, bool on) {
  const uint8_t value = Read(reg);
  Write(reg, static_cast<uint8_t>(on ? value | bit : value & ~bit));
}

}  // namespace

// A fresh run starts with index_port 0, so sets and gets do nothing until SetMixerCard has
// accepted a card.
MixerState& Mixer() {
  return platform::RunState<MixerState>();
}

void SetMixerCard(uint8_t kind, uint16_t base_port) {
  MixerState& m = Mixer();
  m.card_kind = kind;
  // Base 220h gives index port 224h and data port 225h. An unknown kind or base puts 0 back, which
  // also disables a mixer that was accepted earlier.
  const bool known = kind == 1 && (base_port == 0x220 || base_port == 0x240);
  m.index_port = known ? static_cast<uint16_t>(base_port + 4) : 0;
}

void SetMixer(uint8_t op, uint8_t value) {
  if (Mixer().index_port == 0) return;
  const uint8_t number = op & 0x3F;
  // Cut, not clamped: 12h becomes 2, not 15.
  const uint8_t level = value & 0x0F;
  switch (number) {
    case kMixerReset:
      Write(0, 0);
      break;
    case kMixerMaster:
    case kMixerVoice:
    case kMixerFm:
    case kMixerLine: {
      const uint8_t reg = kLevelRegister[number];
      const uint8_t mask = SideMask(op);
      const auto both = static_cast<uint8_t>(level << 4 | level);
      // Only the chosen side changes. With 9Ch in the register, left side and level 5: 9Ch & 0Fh
      // is 0Ch, 55h & F0h is 50h, and 5Ch is written.
      Write(reg, static_cast<uint8_t>((Read(reg) & ~mask) | (both & mask)));
      break;
    }
    case kMixerCd:
      Write(kLevelRegister[number], static_cast<uint8_t>(level << 4 | level));
      break;
    case kMixerMic: {
      // Halves the whole value, not the cut level: 14 is stored as 77h and read back as 14, while
      // 15 also reads back as 14.
      const auto half = static_cast<uint8_t>((value / 2) & 0x0F);
      Write(kLevelRegister[number], static_cast<uint8_t>(half << 4 | half));
      break;
    }
    case kMixerStereo:
      SetBit(kOutputRegister, kStereoBit, value != 0);
      break;
    case kMixerOutputFilter:
      // The bit works in reverse: 1 clears it, any other value sets it. GetMixer turns it round
      // again.
      SetBit(kOutputRegister, kFilterBit, value != 1);
      break;
    case kMixerInputFilter:
      SetBit(kInputRegister, kFilterBit, value != 1);
      break;
    case kMixerInputSource: {
      uint8_t source = value == 1 ? 1 : value == 2 ? 3 : 7;
      if ((value & 0x40) != 0) source = static_cast<uint8_t>(source + 8);
      // The high nibble is kept because the input filter bit lives in the same register.
      Write(kInputRegister, static_cast<uint8_t>((Read(kInputRegister) & 0xF0) | source));
      break;
    }
    case kMixerFmRouting: {
      // Must be read before the routing write, so that the value put back at the end is the one
      // from before it.
      const uint8_t fm = Read(kFmRegister);
      const uint8_t routing = Read(kFmRoutingRegister);
      Write(kFmRoutingRegister, static_cast<uint8_t>((routing & ~0x60) | ((value & 0x03) << 5)));
      Write(kFmRegister, fm);
      break;
    }
    default:
      break;
  }
}

uint8_t GetMixer(uint8_t op) {
  if (Mixer().index_port == 0) return 0;
  const uint8_t number = op & 0x3F;
  switch (number) {
    case kMixerMaster:
    case kMixerVoice:
    case kMixerFm:
    case kMixerLine:
    case kMixerCd: {
      const uint8_t value = Read(kLevelRegister[number]);
      const uint8_t left = value >> 4, right = value & 0x0F;
      const uint8_t side = number == kMixerCd ? kMixerBoth : op & kMixerBoth;
      if (side == kMixerLeft) return left;
      if (side == kMixerRight) return right;
      // The average rounds down: F4h gives (15 + 4) / 2 = 9.
      return static_cast<uint8_t>((left + right) / 2);
    }
    case kMixerMic:
      return static_cast<uint8_t>((Read(kLevelRegister[number]) & 0x0F) * 2);
    case kMixerStereo:
      return (Read(kOutputRegister) & kStereoBit) != 0 ? 1 : 0;
    case kMixerOutputFilter:
      return (Read(kOutputRegister) & kFilterBit) == 0 ? 1 : 0;
    case kMixerInputFilter:
      return (Read(kInputRegister) & kFilterBit) == 0 ? 1 : 0;
    case kMixerInputSource:
      // The raw register, not the value given to SetMixer: source 2 reads back with 3 in the low
      // nibble, next to the filter bit.
      return Read(kInputRegister);
    case kMixerFmRouting:
      return Read(kFmRoutingRegister);
    default:
      return 0;
  }
}

}  // namespace sound
