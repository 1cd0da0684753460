#pragma once
// Test helpers that drive the sound hardware as a program does: DMA channel set-up
// through the ports, the DSP's reset, read and write handshakes, and the mixer chip.

#include <cstdint>

#include "platform/machine/machine.h"

namespace platform::testing {

// Programs a channel (0-3 or 5-7) for `units` transfers from linear address `linear`
// (even for word channels) with a mode byte's upper bits (58h: single, auto-init, read).
inline void ProgramDma(Machine& m, int channel, uint32_t linear, uint32_t units,
                       uint8_t mode = 0x58) {
  static constexpr uint8_t kPage[8] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};
  const bool wide = channel >= 4;
  const int c = channel & 3;
  auto reg = [&](int r) { return static_cast<uint16_t>(wide ? 0xC0 + r * 2 : r); };
  const uint32_t address = wide ? (linear >> 1) & 0xFFFF : linear & 0xFFFF;
  const uint32_t count = units - 1;
  m.Out8(reg(0xA), static_cast<uint8_t>(4 | c));
  m.Out8(reg(0xC), 0);
  m.Out8(reg(0xB), static_cast<uint8_t>(mode | c));
  m.Out8(reg(c * 2), static_cast<uint8_t>(address));
  m.Out8(reg(c * 2), static_cast<uint8_t>(address >> 8));
  m.Out8(reg(c * 2 + 1), static_cast<uint8_t>(count));
  m.Out8(reg(c * 2 + 1), static_cast<uint8_t>(count >> 8));
  m.Out8(kPage[channel], static_cast<uint8_t>(linear >> 16));
  m.Out8(reg(0xA), static_cast<uint8_t>(c));
}

// A channel's current count or address, read as a program does (flip-flop cleared first).
inline uint16_t ReadDmaRegister(Machine& m, int channel, bool count) {
  const bool wide = channel >= 4;
  const int r = (channel & 3) * 2 + (count ? 1 : 0);
  const auto port = static_cast<uint16_t>(wide ? 0xC0 + r * 2 : r);
  m.Out8(wide ? 0xD8 : 0x0C, 0);
  const uint8_t lo = m.In8(port);
  return static_cast<uint16_t>(lo | m.In8(port) << 8);
}

class SbCard {
 public:
  SbCard(Machine& m, uint16_t base) : m_(m), base_(base) {}

  // The reset handshake; true when AAh came back within the polls.
  bool Reset() {
    m_.Out8(base_ + 6, 1);
    m_.Wait(3000);
    m_.Out8(base_ + 6, 0);
    for (int i = 0; i < 100; ++i) {
      if ((m_.In8(base_ + 0xE) & 0x80) && m_.In8(base_ + 0xA) == 0xAA) return true;
    }
    return false;
  }
  void Write(uint8_t value) {
    for (int i = 0; i < 1000 && (m_.In8(base_ + 0xC) & 0x80); ++i) {
    }
    m_.Out8(base_ + 0xC, value);
  }
  // -1 when nothing came within the polls.
  int Read() {
    for (int i = 0; i < 1000; ++i) {
      if (m_.In8(base_ + 0xE) & 0x80) return m_.In8(base_ + 0xA);
    }
    return -1;
  }
  void SetMixer(uint8_t index, uint8_t value) {
    m_.Out8(base_ + 4, index);
    m_.Out8(base_ + 5, value);
  }
  uint8_t GetMixer(uint8_t index) {
    m_.Out8(base_ + 4, index);
    return m_.In8(base_ + 5);
  }
  uint16_t base() const { return base_; }

 private:
  Machine& m_;
  uint16_t base_;
};

}  // namespace platform::testing
