#pragma once
// The picture kit: pages of the unchained 320 x 200 x 256 mode, pictures and palettes read
// from PIC and PAL files, text in an 8 x 8 font, and frames composed from a background page.
//
// Pages. Every page is laid out as the unchained mode keeps a screen: four planes of 16000
// bytes, plane p holding the pixels with x mod 4 = p at byte y x 80 + x div 4.
//   page 0, page 1   video pages at plane offsets 0 and 16000. Frames alternate between them:
//                    a frame is composed into the page that is not on screen, which is then
//                    shown. Graphics start with page 1 on screen, so what is drawn there
//                    (a loading line) stays visible until the first frame.
//   page 2           the background page, outside video memory: 64000 bytes reserved at the
//                    kit's start-up in expanded memory (4 pages of 16 KB under one handle,
//                    mapped into the whole page frame while the kit uses it) when a manager
//                    with more than 3 free pages is present, else in one heap block of 64015
//                    bytes (the page starts at its first paragraph boundary). Cleared when
//                    reserved. No VGA, no page.
//
// Palettes. The kit's palette buffer is 256 colours on the DAC's 0..63 scale. Graphics start
// with the kit's default palette, the 256 colours the video BIOS sets with mode 13h, in the
// DAC and in the buffer. A palette set with the update flag goes to the DAC at once; without
// it, with the next frame.
//
// The kit reports failures only through its error variable (PictureKitError), which the next
// failing operation overwrites; nothing here stops the program. Its files are read with the
// run time's I/O checking off. State belongs to the program run.

#include <cstdint>
#include <string_view>

#include "viewers/decode/image_record.h"

namespace viewers {

enum class KitError : uint8_t {
  kNone = 0,
  kNoVga,       // the kit's start-up found no VGA
  kNoPage,      // a page number the kit does not have, or no background page reserved
  kNoMemory,    // neither expanded memory nor the heap had room for the background page
  kFileError,   // a file that could not be opened or read
  kBadPicture,  // not a PIC file of 64003 bytes starting "PIC"
  kBadPalette,  // not a PAL file of 1 to 256 colours of 0..63
};

constexpr int kKitVideoPages = 2;
constexpr int kBackgroundPage = 2;
constexpr int kKitScreenWidth = 320;
constexpr int kKitScreenHeight = 200;
constexpr uint32_t kKitPlaneBytes = 16000;  // one plane of one page
constexpr uint32_t kKitPageBytes = 4 * kKitPlaneBytes;
constexpr uint32_t kKitHeapPageBytes = kKitPageBytes + 15;  // room to start on a paragraph
constexpr uint16_t kKitEmsPages = 4;

// Where the background page lives.
enum class KitPageStore : uint8_t { kNone, kEms, kHeap };

// The start-up: on a VGA reserves and clears the background page. Once per program run.
void StartPictureKit();
// Gives the background page back: the expanded-memory handle (function 45h), or the heap
// released back to the mark taken before the page's block; nothing when none was reserved.
void ReleasePictureKit();

// BIOS mode 13h, unchained into four planes, all video memory cleared, page 1 on screen,
// the default palette in the DAC and the palette buffer.
void StartKitGraphics();
void SetKitTextColors(uint8_t foreground, uint8_t background);
// Draws text at pixel (x, y) of a page in the BIOS's 8 x 8 glyphs: set bits in the
// foreground colour, clear bits in the background colour, clipped to the screen.
void DrawKitText(int x, int y, int page, std::string_view text);
// Reads a PIC file into a page; a refused file leaves the page as it was.
void LoadKitPicture(std::string_view name, int page);
// Reads a PAL file's n colours into palette entries first to first + n - 1 (those past 255
// are dropped) and returns n; 0 (palette untouched) when the file is refused.
uint16_t LoadKitPalette(std::string_view name, uint8_t first, Palette& palette);
// Makes palette the kit's palette; with update it is loaded into all 256 DAC registers now.
void SetKitPalette(const Palette& palette, bool update);
// One frame: the background page copied into the video page not on screen (there are no
// sprites to draw over it), that page shown, a palette set without update loaded.
void AnimateKit();

// The kit's own palette buffer.
Palette& KitPaletteBuffer();
KitError PictureKitError();
KitPageStore KitBackgroundStore();
// The video page on screen (0 or 1).
int KitVisiblePage();

}  // namespace viewers
