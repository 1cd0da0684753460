/*
 * Turns CPU bytes in the mapped window into accesses to the four planes, as the sequencer and
 * graphics controller registers direct. A read fills one latch per plane, and later writes mix
 * those latches with the CPU's data, so read-modify-write drawing needs a read of the same address
 * first.
 */
#include "platform/video/vga_memory.h"

#include <utility>

#include "platform/video/vga.h"

namespace platform {

namespace {

uint8_t Rotate(uint8_t v, int count) {
  count &= 7;
  return static_cast<uint8_t>((v >> count) | (v << (8 - count)));
}

uint8_t Combine(int function, uint8_t data, uint8_t latch) {
  switch (function & 3) {
    case 1:
      return data & latch;
    case 2:
      return data | latch;
    case 3:
      return data ^ latch;
    default:
      return data;
  }
}

}  // namespace

VgaMemory::VgaMemory(Machine& machine) : machine_(machine), vga_(machine.Get<Vga>()) {
  machine.memory().Map(kFirst, kLast, this);
}

VgaMemory::~VgaMemory() {
  // Takes this object out of the memory map before it ceases to exist.
  machine_.memory().Map(kFirst, kLast, nullptr);
}

uint8_t VgaMemory::Read8(uint32_t linear) {
  if ((vga_.gc(0x06) & 0x08) != 0) return 0xFF;  // mapped at B0000h or B8000h
  uint32_t a = (linear - kFirst) & 0xFFFF;
  uint8_t memory_mode = vga_.seq(0x04);
  uint32_t offset = a;
  int plane = vga_.gc(0x04) & 3;
  // Address 5 reads plane 1 at offset 4 when bit 3 is set. With bits 3 and 2 clear, the low
  // address bit replaces only the low bit of the selected plane.
  if (memory_mode & 0x08) {
    offset = a & ~3u;
    plane = static_cast<int>(a & 3);
  } else if (!(memory_mode & 0x04)) {
    offset = a & ~1u;
    plane = (plane & 2) | static_cast<int>(a & 1);
  }
  // All four latches load whichever plane is returned. The const view matters: the other plane()
  // would mark the picture changed and the plane written.
  for (int p = 0; p < 4; ++p) latches_[p] = std::as_const(vga_).plane(p)[offset];

  uint8_t mode = vga_.gc(0x05);
  if (!(mode & 0x08)) return latches_[plane];
  // Read mode 1: a bit is set where every plane not ignored matches the compare colour.
  uint8_t compare = vga_.gc(0x02), care = vga_.gc(0x07);
  // With no plane cared for, the result stays FFh.
  uint8_t result = 0xFF;
  for (int p = 0; p < 4; ++p) {
    if (!(care & (1 << p))) continue;
    uint8_t want = (compare & (1 << p)) ? 0xFF : 0x00;
    result &= static_cast<uint8_t>(~(latches_[p] ^ want));
  }
  return result;
}

void VgaMemory::Write8(uint32_t linear, uint8_t value) {
  if ((vga_.gc(0x06) & 0x08) != 0) return;
  uint32_t a = (linear - kFirst) & 0xFFFF;
  uint8_t memory_mode = vga_.seq(0x04);
  uint32_t offset = a;
  uint8_t planes = vga_.seq(0x02) & 0x0F;
  if (memory_mode & 0x08) {
    offset = a & ~3u;
    planes &= static_cast<uint8_t>(1 << (a & 3));
  } else if (!(memory_mode & 0x04)) {
    offset = a & ~1u;
    planes &= (a & 1) ? 0x0A : 0x05;
  }
  if (planes == 0) return;

  uint8_t write_mode = vga_.gc(0x05) & 3;
  uint8_t set_reset = vga_.gc(0x00), enable = vga_.gc(0x01);
  uint8_t rotate_function = vga_.gc(0x03), bit_mask = vga_.gc(0x08);
  int function = (rotate_function >> 3) & 3;
  // The BIOS default state of every mode: a plain store into the enabled planes.
  if (write_mode == 0 && (enable & planes) == 0 && rotate_function == 0 && bit_mask == 0xFF) {
    for (int p = 0; p < 4; ++p) {
      if (planes & (1 << p)) vga_.plane(p)[offset] = value;
    }
    return;
  }
  uint8_t rotated = Rotate(value, rotate_function & 7);
  for (int p = 0; p < 4; ++p) {
    if (!(planes & (1 << p))) continue;
    uint8_t latch = latches_[p];
    uint8_t spread = (set_reset & (1 << p)) ? 0xFF : 0x00;
    uint8_t data = 0, mask = bit_mask;
    switch (write_mode) {
      case 0:
        data = Combine(function, (enable & (1 << p)) ? spread : rotated, latch);
        break;
      case 1:
        // Mode 1 copies the latches, ignoring the CPU byte and the bit mask.
        data = latch;
        mask = 0xFF;
        break;
      case 2:
        data = Combine(function, (value & (1 << p)) ? 0xFF : 0x00, latch);
        break;
      default:
        data = Combine(function, spread, latch);
        // In mode 3 the rotated CPU byte narrows the mask, and the colour comes from set/reset
        // whatever its enable bits say.
        mask = bit_mask & rotated;
        break;
    }
    // Masked-out bits come from the latch, not from the plane: data FFh, mask 80h and latch 01h
    // store 81h.
    vga_.plane(p)[offset] = static_cast<uint8_t>((data & mask) | (latch & ~mask));
  }
}

}  // namespace platform
