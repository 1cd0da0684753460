#pragma once
// The playing mode chooser of the function code "11": picks SXMode from the seven modes
// (message lines 155 to 161). The configuration is written at shutdown.

namespace engine {

// Starts on the present mode; a chosen item sets SXMode, Esc, Left and Right change nothing.
void ChoosePlayingMode();

}  // namespace engine
