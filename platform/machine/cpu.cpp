#include "platform/machine/cpu.h"

namespace platform {

Cpu::Cpu(Machine& machine) : machine_(machine) {}

uint16_t Cpu::PushSp(uint16_t sp) const {
  return machine_.profile().cpu == CpuType::k8086 ? static_cast<uint16_t>(sp - 2) : sp;
}

uint16_t Cpu::PopfPushf(uint16_t flags) const {
  switch (machine_.profile().cpu) {
    case CpuType::k8086:
      return static_cast<uint16_t>(flags | 0xF000);
    case CpuType::k286:
      return static_cast<uint16_t>(flags & 0x0FFF);
    default:
      return static_cast<uint16_t>(flags & 0x7FFF);  // bit 15 is reserved, always clear
  }
}

uint32_t Cpu::PopfdPushfd(uint32_t eflags) const {
  constexpr uint32_t kAlignmentCheck = 1u << 18;
  if (machine_.profile().cpu == CpuType::k486) return eflags;
  return eflags & ~kAlignmentCheck;
}

int Cpu::ClocksOf(CpuOp op, CpuType cpu) {
  // Clocks of the instructions that speed measurements time (IDIV r16 of 0 by 1234; BSF
  // costing 10 + 3n on the 80386 and up to 42 on the 80486 for bit 31).
  struct Row {
    CpuOp op;
    CpuType cpu;
    int clocks;
  };
  static constexpr Row kClocks[] = {
      {CpuOp::kIdivWord, CpuType::k8086, 165}, {CpuOp::kIdivWord, CpuType::k286, 25},
      {CpuOp::kIdivWord, CpuType::k386, 27},   {CpuOp::kIdivWord, CpuType::k486, 27},
      {CpuOp::kBsf32, CpuType::k386, 103},     {CpuOp::kBsf32, CpuType::k486, 42},
  };
  for (const Row& row : kClocks) {
    if (row.op == op && row.cpu == cpu) return row.clocks;
  }
  return 0;  // an instruction the processor lacks (BSF before the 80386) is not timed
}

void Cpu::Execute(CpuOp op, int count) {
  const uint32_t mhz = machine_.profile().mhz ? machine_.profile().mhz : 1;
  const int64_t clocks = int64_t{ClocksOf(op, machine_.profile().cpu)} * count;
  machine_.Spend(clocks * 1000 / mhz);
}

void Cpu::Fninit() {
  if (machine_.profile().fpu != FpuType::kNone) control_word_ = 0x037F;
}

uint16_t Cpu::Fnstcw(uint16_t memory_word) const {
  return machine_.profile().fpu == FpuType::kNone ? memory_word : control_word_;
}

void Cpu::Fldcw(uint16_t control_word) {
  if (machine_.profile().fpu != FpuType::kNone) control_word_ = control_word;
}

void Cpu::Fdisi() {
  if (machine_.profile().fpu == FpuType::k8087) control_word_ |= 0x0080;
}

bool Cpu::InfinitiesEqual() const {
  // Bit 12 of the control word selects affine closure; the 80387 always uses it.
  const FpuType fpu = machine_.profile().fpu;
  if (fpu == FpuType::k387) return false;
  return (control_word_ & 0x1000) == 0;
}

}  // namespace platform
