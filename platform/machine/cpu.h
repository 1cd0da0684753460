#pragma once
// The processor and its maths coprocessor as programs can probe them. The virtual PC runs
// no machine code: the few instruction sequences that programs use to tell processors
// apart answer here as the profile's processor (cpu=, fpu=) would, and a timed run of
// instructions costs the emulated time the profile's clock (mhz=) gives.

#include <cstdint>

#include "platform/machine/machine.h"

namespace platform {

enum class CpuOp {
  kIdivWord,  // IDIV of a 16-bit register
  kBsf32,     // BSF of a 32-bit value whose only set bit is 31 (80386 and later)
};

class Cpu : public Component {
 public:
  explicit Cpu(Machine& machine);

  // The value PUSH SP stores: the 8086 pushes SP after its decrement, later processors
  // the value before it.
  uint16_t PushSp(uint16_t sp) const;
  // FLAGS after POPF of `flags` and PUSHF: the 8086 keeps bits 12-15 set, the 80286 in
  // real mode keeps them clear.
  uint16_t PopfPushf(uint16_t flags) const;
  // EFLAGS after POPFD and PUSHFD (80386 and later): only the 80486 keeps bit 18, the
  // alignment-check flag.
  uint32_t PopfdPushfd(uint32_t eflags) const;

  // Runs `count` instructions of `op`: emulated time moves on by their clocks at the
  // profile's rate.
  void Execute(CpuOp op, int count);
  static int ClocksOf(CpuOp op, CpuType cpu);

  // --- coprocessor (nothing happens without one) ---------------------------------------
  void Fninit();
  // FNSTCW: the word in memory after the store (unchanged without a coprocessor).
  uint16_t Fnstcw(uint16_t memory_word) const;
  void Fldcw(uint16_t control_word);
  // FDISI masks interrupts (control word bit 7) on the 8087 only; later chips ignore it.
  void Fdisi();
  // Compares +infinity with -infinity (1/0 and its negation) under the present control
  // word: the 80287 starts in projective closure, where they are equal.
  bool InfinitiesEqual() const;

 private:
  Machine& machine_;
  uint16_t control_word_ = 0x037F;
};

}  // namespace platform
