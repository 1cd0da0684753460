#include "platform/machine/pic.h"

namespace platform {

Pic::Pic(PortBus& bus) {
  chips_[0].base = 0x08;
  chips_[1].base = 0x70;
  // The BIOS leaves the timer, keyboard and cascade open and the rest masked; programs
  // that own a line unmask it themselves.
  chips_[0].imr = 0xB8;
  chips_[1].imr = 0xFF;
  auto handlers = [this](int chip) {
    return PortHandlers{
        .read8 = [this, chip](uint16_t port) -> uint8_t {
          Chip& c = chips_[chip];
          if (port & 1) return c.imr;
          return c.read_isr ? c.isr : c.irr;
        },
        .write8 =
            [this, chip](uint16_t port, uint8_t v) {
              if (port & 1) {
                WriteData(chip, v);
              } else {
                WriteCommand(chip, v);
              }
            },
    };
  };
  master_ = bus.Attach(0x20, 0x21, handlers(0));
  slave_ = bus.Attach(0xA0, 0xA1, handlers(1));
}

void Pic::WriteCommand(int chip, uint8_t v) {
  Chip& c = chips_[chip];
  if (v & 0x10) {  // ICW1
    c.init_step = 1;
    c.icw4 = v & 1;
    c.imr = 0;
    c.isr = 0;
    c.irr = 0;
    return;
  }
  if ((v & 0x18) == 0x08) {  // OCW3
    if (v & 2) c.read_isr = v & 1;
    return;
  }
  uint8_t cmd = v & 0xE0;
  if (cmd == 0x20) {  // non-specific EOI: lowest set bit is the highest priority
    for (int line = 0; line < 8; ++line) {
      if (c.isr & (1 << line)) {
        c.isr = static_cast<uint8_t>(c.isr & ~(1 << line));
        break;
      }
    }
  } else if (cmd == 0x60) {
    c.isr = static_cast<uint8_t>(c.isr & ~(1 << (v & 7)));
  }
}

void Pic::WriteData(int chip, uint8_t v) {
  Chip& c = chips_[chip];
  switch (c.init_step) {
    case 1:
      c.base = v & 0xF8;
      c.init_step = 2;
      return;
    case 2:
      c.init_step = c.icw4 ? 3 : 0;
      return;
    case 3:
      c.init_step = 0;
      return;
    default:
      c.imr = v;
  }
}

void Pic::Raise(int irq) {
  if (irq < 0 || irq > 15) return;
  if (irq >= 8) {
    chips_[1].irr = static_cast<uint8_t>(chips_[1].irr | (1 << (irq - 8)));
  } else {
    chips_[0].irr = static_cast<uint8_t>(chips_[0].irr | (1 << irq));
  }
}

int Pic::Pending(const Chip& c) {
  uint8_t req = static_cast<uint8_t>(c.irr & ~c.imr);
  for (int line = 0; line < 8; ++line) {
    if (c.isr & (1 << line)) return -1;  // an equal or higher line is in service
    if (req & (1 << line)) return line;
  }
  return -1;
}

bool Pic::HasDeliverable() const {
  if ((chips_[0].irr | chips_[1].irr) == 0) return false;  // the common case: no request
  Chip master = chips_[0];
  if (Pending(chips_[1]) >= 0) master.irr |= 0x04;
  return Pending(master) >= 0;
}

int Pic::Acknowledge() {
  Chip& m = chips_[0];
  Chip& s = chips_[1];
  int slave_line = Pending(s);
  Chip view = m;
  if (slave_line >= 0) view.irr |= 0x04;
  int line = Pending(view);
  if (line < 0) return -1;
  m.isr = static_cast<uint8_t>(m.isr | (1 << line));
  // A request on master line 2 itself (the AT's redirected IRQ 2) is served before the
  // slave's, which stays pending behind it.
  if (line == 2 && !(m.irr & 0x04)) {
    s.irr = static_cast<uint8_t>(s.irr & ~(1 << slave_line));
    s.isr = static_cast<uint8_t>(s.isr | (1 << slave_line));
    return s.base + slave_line;
  }
  m.irr = static_cast<uint8_t>(m.irr & ~(1 << line));
  return m.base + line;
}

}  // namespace platform
