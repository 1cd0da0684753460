/*
 * Keeps the small BIOS services' state in the BIOS data area rather than in members, so programs
 * that read or patch those bytes see the same values as the interrupts. The constructor fills the
 * fields from the profile before it points the vectors at its handlers, and the destructor removes
 * the handlers. TimerTick advances the count that int 1Ah reads and sets.
 */
#include "platform/bios/bios_misc.h"

#include <algorithm>

namespace platform {

namespace {
constexpr uint32_t kEquipment = kBdaBase + 0x10;
constexpr uint32_t kMemoryKb = kBdaBase + 0x13;
constexpr uint32_t kParallelPorts = kBdaBase + 0x08;
constexpr uint32_t kTicks = kBdaBase + 0x6C;
constexpr uint32_t kMidnight = kBdaBase + 0x70;
}  // namespace

uint16_t EquipmentWord(const MachineProfile& p) {
  uint16_t w = 0;
  // Two drives give 0x0041: bit 0 for present, and 2 - 1 = 1 in bits 7-6.
  if (p.floppies > 0) w |= 0x0001 | static_cast<uint16_t>(((p.floppies - 1) & 3) << 6);
  if (p.fpu != FpuType::kNone) w |= 0x0002;
  switch (p.video) {
    case VideoAdapter::kCga:
      w |= 0x0020;
      break;
    case VideoAdapter::kMda:
      w |= 0x0030;
      break;
    default:
      break;  // EGA, VGA, MCGA carry their own BIOS: 00
  }
  w |= static_cast<uint16_t>((std::min<size_t>(p.lpt.size(), 3) & 3) << 14);
  return w;
}

BiosMisc::BiosMisc(Machine& machine) : machine_(machine) {
  Memory& mem = machine.memory();
  const MachineProfile& p = machine.profile();
  mem.Write16(kEquipment, EquipmentWord(p));
  mem.Write16(kMemoryKb, static_cast<uint16_t>(p.conv_kb));
  // Slots without a printer port are written as 0, which marks them absent.
  for (size_t i = 0; i < 3; ++i) {
    mem.Write16(kParallelPorts + static_cast<uint32_t>(i * 2), i < p.lpt.size() ? p.lpt[i] : 0);
  }

  int08_ = machine.InstallHandler([this](Regs&) { TimerTick(); });
  int11_ = machine.InstallHandler([this](Regs& r) { r.ax = machine_.memory().Read16(kEquipment); });
  int12_ = machine.InstallHandler([this](Regs& r) { r.ax = machine_.memory().Read16(kMemoryKb); });
  int1a_ = machine.InstallHandler([this](Regs& r) {
    Memory& m = machine_.memory();
    switch (Hi(r.ax)) {
      case 0x00: {
        uint32_t t = m.Read32(kTicks);
        r.cx = static_cast<uint16_t>(t >> 16);
        r.dx = static_cast<uint16_t>(t);
        SetLo(r.ax, m.Read8(kMidnight));
        m.Write8(kMidnight, 0);
        break;
      }
      case 0x01:
        // The remainder keeps the stored count below one day, the range TimerTick maintains.
        m.Write32(kTicks, (uint32_t{r.cx} << 16 | r.dx) % kTicksPerDay);
        m.Write8(kMidnight, 0);
        break;
      default:
        break;
    }
  });
  machine.SetVector(0x08, int08_);
  machine.SetVector(0x11, int11_);
  machine.SetVector(0x12, int12_);
  machine.SetVector(0x1A, int1a_);
}

BiosMisc::~BiosMisc() {
  for (FarPtr h : {int08_, int11_, int12_, int1a_}) machine_.RemoveHandler(h);
}

uint32_t BiosMisc::ticks() const {
  return machine_.memory().Read32(kTicks);
}

void BiosMisc::TimerTick() {
  Memory& m = machine_.memory();
  uint32_t t = m.Read32(kTicks) + 1;
  if (t >= kTicksPerDay) {
    t = 0;
    m.Write8(kMidnight, 1);
  }
  // The count is stored before the hook runs, so an int 1Ch handler reads the new tick.
  m.Write32(kTicks, t);
  // An INT inside the handler: no time passes, so the hook is called directly.
  Regs hook;
  // The vector is read on each tick, so a hook a program installs later takes effect at once.
  machine_.CallFar(machine_.GetVector(0x1C), hook);
  machine_.ports().Write8(0x20, 0x20);
}

}  // namespace platform
