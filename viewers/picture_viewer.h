#pragma once
// The PIC/PAL picture viewer of function code "2": NAME.PIC and NAME.PAL, derived from the
// given name whatever its extension, shown through the picture kit until Esc.

#include <cstdint>
#include <string>
#include <string_view>

namespace viewers {

// The handler: 0, or 208 without a VGA. The kit's failures are not looked at: a missing or
// refused picture leaves the kit's background page as it was, a refused palette the
// colours.
uint16_t ViewPicture(std::string_view name);

// The directory part of name with a backslash when it is not empty (a drive alone, "C:",
// becomes "C:\"), its name part without the extension, then extension, which starts with its
// dot: "C:\PICS\SUNSET.GIF" and ".PIC" give "C:\PICS\SUNSET.PIC", "SUNSET" gives "SUNSET.PIC".
std::string PictureCompanion(std::string_view name, std::string_view extension);

}  // namespace viewers
