#pragma once
// The two 8237A DMA controllers of an AT: channels 0-3 move bytes, channels 5-7 move
// 16-bit words (channel 4 cascades the first controller into the second).
//
//   first  second   register (the second controller's ports are its index × 2 + C0h)
//   00h-07h C0h-CEh address (even) and count (odd) of channels 0-3 / 4-7, two bytes each
//                   through the flip-flop, low byte first; writes set base and current,
//                   reads give current
//   08h     D0h     read: status (bits 0-3 terminal count reached, cleared by the read;
//                   bits 4-7 request pending); write: command
//   09h     D2h     request: bits 1-0 channel, bit 2 set / clear
//   0Ah     D4h     single mask: bits 1-0 channel, bit 2 = 1 mask, 0 unmask
//   0Bh     D6h     mode: bits 1-0 channel; 3-2 00 verify, 01 write (device to memory),
//                   10 read (memory to device); bit 4 auto-initialise; bit 5 decrement;
//                   bits 7-6 demand, single, block, cascade
//   0Ch     D8h     clear the flip-flop
//   0Dh     DAh     write: master clear (all masked, flip-flop and status cleared)
//   0Eh     DCh     clear all masks
//   0Fh     DEh     write all masks (bits 3-0); read: the masks
//   page registers 87h 83h 81h 82h (channels 0-3), 8Fh 8Bh 89h 8Ah (channels 4-7)
//
// Count = transfers - 1: after the last transfer it reads FFFFh and terminal count is
// reached; auto-initialise then reloads base address and count, otherwise the channel
// masks itself. Byte channels address page × 10000h + address, wrapping inside the 64 KB
// page; word channels address (page AND FEh) × 10000h + address × 2, wrapping inside
// 128 KB.
//
// Nothing moves by itself: a device pulls transfers at its own pace (Transfer). So that a
// program reading a channel's address, count or status sees the device's position of
// this moment, the device gives a catch-up hook (SetCatchUp) that the controller calls
// before such a read.

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "platform/machine/machine.h"
#include "platform/machine/port_bus.h"

namespace platform {

struct DmaChannel {
  uint16_t base_address = 0, base_count = 0;
  uint16_t address = 0, count = 0;  // current
  uint8_t page = 0;
  uint8_t mode = 0;
  bool masked = true;
  bool terminal_count = false;  // status bit, cleared by a status read
  bool request = false;

  bool auto_init() const { return mode & 0x10; }
  bool decrement() const { return mode & 0x20; }
  int transfer_type() const { return (mode >> 2) & 3; }  // 0 verify, 1 write, 2 read
};

class Dma : public Component {
 public:
  explicit Dma(Machine& machine);
  ~Dma() override;

  // Moves up to out.size() transfers of a channel from memory to the device (one byte
  // each on channels 0-3, one word on 5-7), stopping at a masked channel or at the
  // terminal count of a channel that does not auto-initialise. Returns the number done.
  // Verify and write transfers advance the channel but give zeros.
  size_t Transfer(int channel, std::span<uint16_t> out);
  void SetCatchUp(int channel, std::function<void()> catch_up);

  const DmaChannel& channel(int n) const { return channels_[n]; }
  static bool IsWide(int channel) { return channel >= 4; }

 private:
  struct Controller {
    bool flip_flop = false;  // false: the next byte is the low one
    uint8_t command = 0;
  };

  uint8_t Read(int chip, int reg);
  void Write(int chip, int reg, uint8_t value);
  void CatchUp(int channel);
  uint32_t Linear(int channel) const;

  Machine& machine_;
  std::array<DmaChannel, 8> channels_;
  std::array<Controller, 2> controllers_;
  std::array<uint8_t, 16> pages_{};  // ports 80h-8Fh as written
  std::array<std::function<void()>, 8> catch_up_;
  PortHandle first_, second_, pages_port_;
};

}  // namespace platform
