#pragma once
// The extended-memory (XMS 3.0) driver of the virtual PC. Programs find it through the
// multiplex interrupt: int 2Fh AX = 4300h answers AL = 80h, AX = 4310h gives the driver's
// entry point in ES:BX; every other AX goes on to the int 2Fh handler that was there
// before. The entry is called far with the function in AH; success is AX = 1, failure
// AX = 0 with the error in BL.
//
//   00h             -> AX version 0300h, BX revision, DX 1 (the HMA exists)
//   08h             -> AX largest free block KB, DX total free KB   (A0h: none free)
//   09h DX KB       -> DX handle                                   (A0h no memory,
//                                                                   A1h no handle)
//   0Ah DX handle   -> freed                                        (A2h bad handle)
//   0Bh DS:SI move structure -> moved
//   anything else   -> 80h (not implemented)
//
// Move structure (16 bytes): +0 dword length, +4 word source handle, +6 dword source
// offset, +0Ah word destination handle, +0Ch dword destination offset. Handle 0 is the
// real-mode address space, its offset a far pointer (offset in the low word, segment in
// the high word). Errors: A7h odd length or a block running past its handle's end,
// A3h/A5h bad source/destination handle, A4h/A6h source/destination offset past the end
// (for handle 0: a block running past the end of the address space).
// Overlapping blocks move as if through a buffer.
//
// Extended memory is one pool without fragmentation: the largest free block is the total
// free. Blocks live in host memory per handle, made at allocation and zero-filled.

#include <cstdint>
#include <vector>

#include "platform/machine/machine.h"

namespace platform {

class Xms : public Component {
 public:
  // Hooks int 2Fh (chaining to the vector found) and places the entry point.
  Xms(Machine& machine, uint16_t total_kb);

  FarPtr entry() const { return entry_; }
  uint16_t total_kb() const { return total_kb_; }
  uint16_t free_kb() const { return free_kb_; }

 private:
  struct Handle {
    bool used = false;
    std::vector<uint8_t> bytes;
  };

  void Multiplex(Regs& regs);
  void Call(Regs& regs);
  uint8_t Allocate(uint16_t kb, uint16_t& handle);
  uint8_t Free(uint16_t handle);
  uint8_t Move(FarPtr structure);
  Handle* Find(uint16_t handle);

  Machine& machine_;
  uint16_t total_kb_;
  uint16_t free_kb_;
  std::vector<Handle> handles_;  // handle n is handles_[n - 1]
  FarPtr entry_{};
  FarPtr previous_2f_{};
};

// Adds the driver when the profile has extended memory; without it int 2Fh 4300h finds
// nobody to answer.
void InstallXms(Machine& machine);

}  // namespace platform
