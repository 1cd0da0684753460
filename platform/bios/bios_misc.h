#pragma once
// The small BIOS services: equipment (int 11h), memory size (int 12h), the time of day
// (int 1Ah) and the timer tick (int 08h, raised by IRQ0 from the timer chip).
//
//   int 08h  0040:006C += 1; at 1800B0h ticks (24 hours) it restarts at 0 and 0040:0070
//            is set; then int 1Ch (the user hook, an IRET by default), then EOI to 20h
//   int 11h  AX = equipment word (0040:0010)
//   int 12h  AX = conventional memory in KB (0040:0013)
//   int 1Ah  AH = 00h: CX:DX ticks, AL = midnight flag (cleared by the read);
//            AH = 01h: ticks := CX:DX, midnight flag cleared
//
// Equipment word: bit 0 diskettes present, 1 coprocessor, 5-4 initial video (00 EGA/VGA,
// 10 80 x 25 colour, 11 mono), 7-6 diskette drives - 1, 15-14 printers.

#include <cstdint>

#include "platform/machine/machine.h"

namespace platform {

constexpr uint32_t kTicksPerDay = 0x1800B0;

uint16_t EquipmentWord(const MachineProfile& profile);

class BiosMisc : public Component {
 public:
  // Fills the equipment word, memory size and parallel-port table of the BIOS data area
  // and installs the services.
  explicit BiosMisc(Machine& machine);
  ~BiosMisc() override;

  uint32_t ticks() const;

 private:
  void TimerTick();

  Machine& machine_;
  FarPtr int08_, int11_, int12_, int1a_;
};

}  // namespace platform
