#pragma once
// The MIDI settings dialog of the function code "19" (the desktop's "MIDI" menu): the 11
// MIDI values (message lines 210 to 220), each stepped through its range by Enter or typed
// in. It follows the menu bar's protocol (engine/menu_bar.h) and writes the configuration
// before it returns.
//
// Arguments: 2, 3 and 4 the widths of the titles left of the menu (their sum mod 256 is the
// dialog's left position), 5 the width of its own title, 6 and 7 the results for Left and
// Right (mod 256).

#include <cstdint>

namespace engine {

constexpr int kMidiItems = 11;
constexpr int32_t kFirstMidiLine = 210;

// The MIDI values typed in rather than stepped: Music Volume, Voices, Default Patch.
bool MidiValueTypedIn(int item);
// The next value of a stepped item (1 to 7 and 9). sixth_further_device: the chosen output
// device is the sixth of the device chooser's further entries (DeviceIndex = DeviceCount +
// 6), for which FM Device is always 5.
uint8_t StepMidiValue(int item, uint8_t value, bool sixth_further_device);

// The dialog; the result is the leave value when left with Left or Right, else 0.
uint16_t MidiMenu();

}  // namespace engine
