#pragma once
// The screen-image viewer of function code "1": a dump of a whole EGA/VGA screen shown in
// the BIOS mode the file names (0Dh, 0Eh, 10h, 12h or 13h) until Esc.

#include <cstdint>
#include <string_view>

namespace viewers {

// The handler: 0 shown, 207 a mode byte the viewer does not know, 208 no VGA. A file that
// cannot be opened or ends early, and a heap too small for the picture's blocks, stop the
// program through the run time.
uint16_t ViewScreenImage(std::string_view name);

}  // namespace viewers
