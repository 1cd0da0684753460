#pragma once
// The output device chooser of the function code "18": the eight devices of the catalogue
// followed by six further sound cards named by the caller (from the message file), each
// entry enabled by detection and by the playing mode. The choice is made the current
// device; storing it is the caller's business.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sound {

constexpr int kFurtherCards = 6;

// A further card: its name and a capability line of seven digits separated by blanks, one
// per playing mode 0 to 6 ("1 0 1 1 0 0 1").
struct FurtherCard {
  std::string name;
  std::string capabilities;
};

// Whether catalogue device `number` (1 to 8) may be chosen in playing mode sx_mode.
bool DeviceAllowed(uint8_t sx_mode, int number);
// Whether a further card may be chosen: the digit for sx_mode is 1.
bool CardAllowed(std::string_view capabilities, uint8_t sx_mode);

// Runs the chooser with the entry `highlight` highlighted first. Returns the new device
// name, or nothing on Esc; a catalogue device chosen is also selected.
std::optional<std::string> ChooseOutputDevice(const std::array<FurtherCard, kFurtherCards>& cards,
                                              uint8_t sx_mode, uint8_t highlight);

}  // namespace sound
