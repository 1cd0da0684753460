#pragma once
// The video BIOS's palette calls and the sequencer's map mask, as the viewers that write
// video memory themselves use them.

#include <cstdint>

#include "viewers/decode/image_record.h"

namespace viewers {

// All 256 DAC registers from the palette in one BIOS call (int 10h AX = 1012h, BX = 0, CX =
// 256, ES:DX = the colours in a transfer block on the heap).
void SetDacBlock(const Palette& palette);
// Palette register index := value (int 10h AX = 1000h).
void SetPaletteRegister(uint8_t index, uint8_t value);
// One DAC register (int 10h AX = 1010h).
void SetDacRegister(uint8_t index, const Rgb& colour);
// Sequencer index 2 (map mask): the planes that CPU writes reach, bits 3-0.
void SetMapMask(uint8_t planes);

}  // namespace viewers
