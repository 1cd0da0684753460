#pragma once
// The one-bit page viewer of function code "8": rows of 105 bytes (840 pixels) shown 640 x
// 480 at a time in the 16-colour mode, a set bit white and a clear bit black, scrolled by
// rows and by whole bytes.

#include <cstdint>
#include <string_view>

namespace viewers {

// The handler: 0 shown, 207 no memory for the page's store, 208 no VGA. A file that cannot
// be opened or read stops the program through the run time's I/O checking.
uint16_t ViewBitPage(std::string_view name);

}  // namespace viewers
