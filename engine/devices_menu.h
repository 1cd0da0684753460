#pragma once
// The sound-card dialogs of the engine:
//   - the desktop's "Devices" menu (code "21", DevicesMenu): the two Covox ports typed in,
//     the Sound Blaster settings submenu and the mixer panel; it follows the menu bar's
//     protocol (engine/menu_bar.h) and writes the configuration before it returns.
//     Arguments: 2 and 3 the widths of the titles left of the menu (their sum mod 256 is
//     the left position), 4 the width of its own title, 5 and 6 the results for Left and
//     Right.
//   - SoundBlasterSettings: port, interrupt line and DMA channel stepped by Enter, found by
//     the sound kit's card detection (Autodetect), or taken from the BLASTER variable.
//   - the output device chooser's task (code "18"): the six further cards from message
//     lines 140 to 151, the choice into Device, the configuration written.

#include <cstdint>
#include <string_view>

namespace engine {

// The port a Covox item's typed text gives: hexadecimal when it ends in "h" or "H" (its
// first four characters), else a decimal number.
uint16_t TypedPort(std::string_view text);
// The next Sound Blaster base port of the cycle 210h, 220h ... 260h, 210h (65535 too).
uint16_t NextSbPort(uint16_t port);

struct BlasterValues {
  uint16_t port = 0, irq = 0, dma = 0;
};
// The values of a BLASTER text: the three characters after the first "A" as hexadecimal,
// the one after the first "I" and the one after the first "D" as decimal.
BlasterValues ParseBlaster(std::string_view text);

uint16_t DevicesMenu();
void SoundBlasterSettings(int left);
// The task of the code "18"; the result is 0.
uint16_t ChooseDevice();

}  // namespace engine
