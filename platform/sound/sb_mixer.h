#pragma once
// The mixer chip of a Sound Blaster Pro (CT1345) or 16 (CT1745): index at base + 4,
// data at base + 5. Levels hold left in the high nibble, right in the low one.
//
//   reg  Pro                                          16
//   00h  write: defaults                              the same
//   04h  voice (DSP) L/R                              view of 32h/33h
//   06h  FM on the old CD mixer; kept as written      absent (reads 0)
//   0Ah  microphone, bits 2-1                         view of 3Ah
//   0Ch  input: bits 2-1 source, bit 3 filter band,   absent
//        bit 5 input filter off
//   0Eh  output: bit 1 stereo, bit 5 filter off       absent (stereo is the DSP's mode)
//   22h  master L/R                                   view of 30h/31h
//   26h  FM L/R                                       view of 34h/35h
//   28h  CD L/R                                       view of 36h/37h
//   2Eh  line L/R                                     view of 38h/39h
//   30h-3Bh                                           5-bit levels in bits 7-3
//   80h, 81h, 82h                                     IRQ select, DMA select, IRQ status
//
// Read-back on a Pro: a level nibble keeps bits 3-1 (8 steps of 4 dB) and bits 4 and 0
// of 04h, 0Ch, 0Eh, 22h, 26h, 28h, 2Eh read as 1 (F3h written to 22h reads F3h). The 16
// keeps its 4-bit views as the top bits of the 5-bit registers, without forced bits.
//
// A level change is heard from the moment it is written: the mixer chip has the audio
// mixer render everything before it first.

#include <array>
#include <cstdint>

#include "platform/machine/machine.h"
#include "platform/machine/port_bus.h"
#include "platform/machine/profile.h"

namespace platform {

class SbMixer : public Component {
 public:
  SbMixer(Machine& machine, const SoundCardProfile& card);

  uint8_t ReadRegister(uint8_t index) const;
  void WriteRegister(uint8_t index, uint8_t value);

  // Gains (0 to 1) of what reaches the output, master included.
  double VoiceGain(int side) const;
  double FmGain(int side) const;
  // The Pro's stereo switch (0Eh bit 1); always off on a 16.
  bool stereo() const;

  // The 16's interrupt status (82h): bit 0 8-bit, bit 1 16-bit DSP interrupt pending.
  void SetIrqStatus(uint8_t bits) { irq_status_ = bits; }

 private:
  void Reset();
  // A 0-1 gain of a level on the chip's scale: the Pro's 3-bit steps or the 16's 5 bits.
  double Level(uint8_t reg, int side) const;

  Machine& machine_;
  SoundCardProfile card_;
  bool sb16_;
  uint8_t index_ = 0;
  std::array<uint8_t, 256> regs_{};
  uint8_t irq_status_ = 0;
  PortHandle ports_;
};

}  // namespace platform
