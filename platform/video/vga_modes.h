#pragma once
// What a VGA BIOS mode set writes into the adapter besides the text layout of
// bios_video.cpp: sequencer, graphics controller, the addressing part of the CRTC,
// attribute mode, the 16 palette registers and the DAC.
//
//   mode      seq 01 02 04   GC 05 06 07   CRTC 09 13 14 17   AC 10   palette   DAC
//   00h, 01h      08 03 02      10 0E 00        -- 14 1F A3      0C   EGA       EGA 64
//   02h, 03h      00 03 02      10 0E 00        -- 28 1F A3      0C   EGA       EGA 64
//   07h           00 03 02      10 0A 00        -- 28 0D A3      0E   EGA       EGA 64
//   0Dh           09 0F 06      00 05 0F        C0 14 00 E3      01   00-07,    200-line
//   0Eh           01 0F 06      00 05 0F        C0 28 00 E3      01   10h-17h   200-line
//   0Fh, 10h      01 0F 06      00 05 0F        40 28 0F E3      01   EGA       EGA 64
//   11h, 12h      01 0F 06      00 05 0F        40 28 00 E3      01   EGA       EGA 64
//   13h           01 0F 0E      40 05 0F        41 28 40 A3      41   00-0Fh    256 default
//
// (-- : the font height, set by the text layout.) The 200-line DAC makes bit 4 of a
// palette value the intensity bit, so 10h-17h are the bright colours. The 256-colour
// default is the one VGA BIOSes load: the 16 text colours, 16 greys, then nine rings of 24
// hues (three intensities times three saturations) and eight blacks. A mode set also
// resets the pixel mask to FFh and turns the screen on.

#include <cstdint>

#include "platform/video/vga.h"

namespace platform {

void ProgramVgaMode(Vga& vga, uint8_t mode);

// Entry `index` of the mode 13h default DAC (6-bit components).
DacEntry DefaultDac256(int index);

}  // namespace platform
