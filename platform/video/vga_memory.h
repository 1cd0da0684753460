#pragma once
// The CPU's window on the VGA's four planes: A0000h-AFFFFh, decoded as the sequencer and
// graphics controller say.
//
//   Seq 02h map mask      planes a write reaches (bits 3-0)
//   Seq 04h memory mode   bit 3 chain-4: offset A is plane A AND 3 at A AND FFFCh;
//                         bit 2 = 0 odd/even: plane A AND 1 (reads: GC 04h bit 1 picks the
//                         pair) at A AND FFFEh; else planar: every plane at offset A
//   GC 00h / 01h          set/reset value / enable, per plane
//   GC 02h / 07h          colour compare / colour don't care (read mode 1)
//   GC 03h                bits 2-0 rotate count, bits 4-3 function (replace, AND, OR, XOR)
//   GC 04h                read map (read mode 0)
//   GC 05h                bits 1-0 write mode, bit 3 read mode
//   GC 06h                bits 3-2 memory map: 0 A0000h 128 KB, 1 A0000h 64 KB, 2 B0000h,
//                         3 B8000h; with 2 or 3 the range here is not decoded (reads FFh)
//   GC 08h                bit mask: bits taken from the data, the rest from the latches
//
// Every read fills the four latches from the planes at its offset. Write mode 0 stores the
// rotated byte (or set/reset where enabled), 1 the latches, 2 the byte's bit p spread over
// plane p, 3 set/reset through a bit mask ANDed with the rotated byte; modes 0, 2 and 3
// pass the logical function and the bit mask.

#include <array>
#include <cstdint>

#include "platform/machine/machine.h"
#include "platform/machine/memory.h"

namespace platform {

class Vga;

class VgaMemory : public Component, public MemoryHandler {
 public:
  static constexpr uint32_t kFirst = 0xA0000;
  static constexpr uint32_t kLast = 0xAFFFF;

  explicit VgaMemory(Machine& machine);
  ~VgaMemory() override;

  uint8_t Read8(uint32_t linear) override;
  void Write8(uint32_t linear, uint8_t value) override;

  const std::array<uint8_t, 4>& latches() const { return latches_; }

 private:
  Machine& machine_;
  Vga& vga_;
  std::array<uint8_t, 4> latches_{};
};

}  // namespace platform
