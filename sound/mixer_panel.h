#pragma once
// The mixer panel of the function code "12": six stereo level bars (master, voice, FM, CD,
// microphone, line) and three switches (input filter, output filter, stereo) of the Sound
// Blaster Pro mixer at SBPort, by keys and by the mouse. With SBPort other than 220h or
// 240h the panel shows and edits nothing real: no port is touched.

#include <cstdint>

namespace sound {

// Runs until Esc, the right button or a click on OK; the result is 0.
uint16_t RunMixerPanel();

}  // namespace sound
