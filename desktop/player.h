#pragma once
// Modules played in the background through the sound kit while the desktop stays usable,
// and the playing panel: name, position, row, tempo and speed, time, a level bar per
// channel and the instrument names (songs use them as their text). The panel's keys:
// Esc stop, Space pause, Left/Right the previous or next position, + and - the volume,
// F1-F10 a channel off or on, L the loop, S Spatial Sound (the channels spread evenly from
// left to right, saved with the settings), Enter the next module of the play list. Tab
// (the panning panel) and D (the DOS shell) are the desktop's.

#include <cstdint>
#include <string>

namespace desktop {

// Starts the module at path (list_index: its play list entry, -1 for none); a file the kit
// cannot load is reported in a message box with the kit's error text.
bool PlaySong(const std::string& path, int list_index);
void StopSong();
// The kit is closed while the engine runs and opened again afterwards at the position the
// song had reached.
void SuspendPlaying();
void ResumePlaying();
// Called from the desktop's loop: the panel follows the song, and at a song's end the play
// list moves on.
void PollPlaying();
// A key while the panel has the focus; false when it is not one of the panel's.
bool PanelKey(uint16_t key);

}  // namespace desktop
