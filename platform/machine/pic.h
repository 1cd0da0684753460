#pragma once
// The two 8259A interrupt controllers of an AT: master at 20h/21h (IRQ0-7 -> int 08h-0Fh),
// slave at A0h/A1h (IRQ8-15 -> int 70h-77h) cascaded on master line 2.
//
//   data port (21h/A1h)   mask register, bit n = 1 masks line n
//   command 20h           non-specific EOI: clears the highest-priority in-service bit
//   command 60h + n       specific EOI for line n
//   command 0Ah / 0Bh     the next command-port read returns IRR / ISR
//   command with bit 4    ICW1: starts an initialisation sequence (ICW2-4 on the data port)
//
// Lines are edge-triggered: Raise() latches a request; a line raised again before it was
// acknowledged gives no second request. Priority is fixed: 0, 1, (8-15), 3 ... 7, and an
// in-service line holds back equal and lower ones until its EOI.

#include <cstdint>

#include "platform/machine/port_bus.h"

namespace platform {

class Pic {
 public:
  explicit Pic(PortBus& bus);

  void Raise(int irq);
  // The vector of the highest-priority deliverable request, marking it in service;
  // -1 when nothing can be delivered now.
  int Acknowledge();
  bool HasDeliverable() const;

  uint8_t mask(int chip) const { return chips_[chip].imr; }

 private:
  struct Chip {
    uint8_t irr = 0, isr = 0, imr = 0;
    uint8_t base = 0;
    int init_step = 0;  // 0 = operating; 1..3 = waiting for ICW2..ICW4
    bool icw4 = false;
    bool read_isr = false;
  };
  // Highest-priority requested line of a chip that no in-service line blocks; -1 none.
  static int Pending(const Chip& c);
  void WriteCommand(int chip, uint8_t v);
  void WriteData(int chip, uint8_t v);

  Chip chips_[2];
  PortHandle master_, slave_;
};

}  // namespace platform
