#pragma once
// The panning control panel (item 14 of the playing options): a full-screen panel that edits
// the positions of channels 1 to 16 in place, each a signed byte from -63 (left) through 0
// (middle) to 63 (right), by keys and by the mouse. Saving them is the caller's business.

#include <array>
#include <cstdint>

namespace sound {

constexpr int kPanningChannels = 16;
using PanningValues = std::array<int8_t, kPanningChannels>;

// Runs until Esc, the right button or a click on the OK button.
void RunPanningPanel(PanningValues& values);

}  // namespace sound
