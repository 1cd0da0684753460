#pragma once
// The picture a VGA sends to its monitor, drawn from the planes and registers (the display
// side of vga_memory.h), one pixel per logical pixel of the mode: 320 x 200 in mode 13h
// (not the doubled scan lines), cols x 8 by rows x cell height in text.
//
// Graphics: row y starts at CRTC unit start address (0Ch/0Dh) + y x 2 x offset (13h); a
// unit is a byte address in byte mode (17h bit 6), a word in word mode (address bit 0 from
// unit bit 13, or 15 with 17h bit 5), a doubleword with 14h bit 6. In 256-colour mode (AC
// 10h bit 6) each address gives four pixels, planes 0-3 in turn; that covers mode 13h
// (chain-4 puts pixel A in plane A AND 3 at A AND FFFCh) and its unchained form alike.
// In 16-colour modes each address gives eight pixels, bit 7 first, colour = plane bits
// 3-0 masked by AC 12h.
//
// Colours: a 16-colour value goes through its palette register and colour select (AC 14h)
// to a DAC index; a 256-colour byte is the DAC index itself (the BIOS leaves the palette
// registers as identity); the index is ANDed with the pixel mask; the DAC's 6-bit values
// become 8-bit as (v << 2) | (v >> 4). With the screen off (vga.h screen_on) every pixel
// is black.
//
// Text: 8-dot cells whatever sequencer 01h says; the glyph comes from the font block that
// attribute bit 3 selects (sequencer 03h); bit 7 blinks (when AC 10h bit 3 is set) with a
// 32-frame period, the cursor with a 16-frame period, both visible in the first half; the
// cursor fills its scan lines in the cell's foreground colour. Frames follow the beam
// timing, so a virtual clock gives the same picture on every run.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/video/vga.h"
#include "platform/video/video_output.h"

namespace platform {

// The value of every pixel of a width x height graphics picture: a 4-bit colour or a
// 256-colour byte, rows top to bottom.
void DecodeGraphics(const Vga& vga, int width, int height, std::vector<uint8_t>& values);
// The DAC index each pixel value reaches.
std::array<uint8_t, 256> DacIndexTable(const Vga& vga);

void RenderGraphics(const Vga& vga, int width, int height, GraphicsView& view);
void RenderText(const Vga& vga, const TextView& text, int64_t now_ns, GraphicsView& view);
// Only character rows [first_row, last_row] into a view that holds this text screen's
// picture already (of its size; otherwise the whole picture is drawn).
void RenderTextRows(const Vga& vga, const TextView& text, int64_t now_ns, GraphicsView& view,
                    int first_row, int last_row);

}  // namespace platform
