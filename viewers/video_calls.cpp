/*
 * Loads palette registers, DAC colours and the plane mask of the virtual PC, through int 10h or
 * directly through the sequencer's ports. Each call stands alone and keeps no state.
 */
#include "viewers/video_calls.h"

#include "common/large_buffer.h"
#include "platform/machine/machine.h"
#include "platform/machine/run.h"

namespace viewers {

using platform::Pc;
using platform::Regs;

void SetDacBlock(const Palette& palette) {
  constexpr uint16_t kBytes = 3 * 256;
  // The BIOS reads the colours through ES:DX, so they must lie in the PC's own memory.
  platform::FarPtr block = common::SafeGetMem(kBytes);
  if (block.IsNull()) return;  // not even 768 bytes of heap: the colours stay as they are
  uint32_t at = block.Linear();
  for (const Rgb& c : palette) {
    Pc().memory().Write8(at++, c.red);
    Pc().memory().Write8(at++, c.green);
    Pc().memory().Write8(at++, c.blue);
  }
  Regs r;
  r.ax = 0x1012;
  r.bx = 0;
  r.cx = 256;
  r.es = block.segment;
  r.dx = block.offset;
  Pc().Int(0x10, r);
  common::SafeFreeMem(block);
}

void SetPaletteRegister(uint8_t index, uint8_t value) {
  Regs r;
  r.ax = 0x1000;
  r.bx = platform::Word(value, index);
  Pc().Int(0x10, r);
}

void SetDacRegister(uint8_t index, const Rgb& colour) {
  Regs r;
  r.ax = 0x1010;
  r.bx = index;
  r.dx = platform::Word(colour.red, 0);
  // The BIOS wants red in DH, green in CH and blue in CL.
  r.cx = platform::Word(colour.green, colour.blue);
  Pc().Int(0x10, r);
}

void SetMapMask(uint8_t planes) {
  Pc().Out8(0x3C4, 0x02);
  Pc().Out8(0x3C5, planes);
}

}  // namespace viewers
