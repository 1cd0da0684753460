#pragma once
// The SuperVGA chipsets the virtual PC can be fitted with (SNX_MACHINE chipset=). A chipset
// is what a detection program can see of it: answers of its video BIOS (int 10h), bytes in
// the video BIOS ROM at C000h, and extended registers behind the VGA's index ports or
// ports of its own. Each chipset is one row of a table (svga_chipsets.cpp); `SvgaChipset`
// plays the row on the machine. The video memory the profile gives (vram_kb) appears in
// the row's memory field, in that chip's own encoding.
//
// Extended registers are reached through the banks below. A plain VGA lacks all of them:
// its index ports read FFh for indices it does not have, and the ports 3CDh, 3DEh/3DFh
// and 1CEh/1CFh are not decoded.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"

namespace platform {

enum class VgaBank : uint8_t {
  kSequencer,      // 3C4h/3C5h
  kGraphics,       // 3CEh/3CFh
  kCrtc,           // 3D4h/3D5h (3B4h/3B5h in mono)
  kSegmentSelect,  // 3CDh, one register (index 0)
  kOak,            // 3DEh index, 3DFh data
  kAti,            // 1CEh index, 1CFh data
};

// What the VGA asks of a chipset for register indices it does not decode itself, and for
// the ports in its range it does not know.
class VgaExtension {
 public:
  virtual ~VgaExtension() = default;
  virtual bool ReadIndexed(VgaBank bank, uint8_t index, uint8_t& value) = 0;
  virtual bool WriteIndexed(VgaBank bank, uint8_t index, uint8_t value) = 0;
  virtual bool ReadPort(uint16_t port, uint8_t& value) = 0;
  virtual bool WritePort(uint16_t port, uint8_t value) = 0;
};

// The memory codes detection programs report: 0 = 64k, 1 = 128k, 2 = 192k, 3 = 256k,
// 4 = 512k, 5 = 768k, 6 = 1M, 7 = 2M. The largest code not above vram_kb.
int VideoMemoryCodeOf(uint32_t vram_kb);

// The profile names of every chipset row ("none" and "vesa" included).
std::vector<std::string_view> ChipsetNames();

struct ChipsetRow;

class SvgaChipset : public Component, public VgaExtension {
 public:
  // Fits the machine with the named chipset; an unknown name leaves a plain VGA.
  SvgaChipset(Machine& machine, std::string_view name);
  ~SvgaChipset() override;

  // Answers an int 10h call of the chipset's BIOS; false when it has no answer for it.
  bool Int10(Regs& regs);

  bool ReadIndexed(VgaBank bank, uint8_t index, uint8_t& value) override;
  bool WriteIndexed(VgaBank bank, uint8_t index, uint8_t value) override;
  bool ReadPort(uint16_t port, uint8_t& value) override;
  bool WritePort(uint16_t port, uint8_t value) override;

 private:
  struct Register;  // a register row and its present value
  Register* Find(VgaBank bank, uint8_t index);
  bool Unlocked(const Register& reg);

  Machine& machine_;
  const ChipsetRow* row_ = nullptr;
  int memory_code_ = 3;
  std::vector<Register> registers_;
  uint8_t oak_index_ = 0, ati_index_ = 0;
  PortHandle ati_ports_;
};

}  // namespace platform
