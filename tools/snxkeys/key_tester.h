#pragma once
// snxkeys, the key and mouse tester: shows one line per key pressed or mouse button
// released, with the toolkit's key code, the scan code and the character, so users can
// check what their terminal delivers. Esc twice in a row ends it with exit code 0.
//
// It runs on the virtual PC like the suite's programs: keys through int 16h, the mouse
// through int 33h, the screen written straight into text video memory.

#include <cstdint>
#include <string>

namespace snxkeys {

// The toolkit's code of a BIOS key word: the character when there is one, else the ten
// named cursor keys' own codes, else scan code + 300.
int ToolkitKeyCode(uint16_t word);
// A readable name of a key word: "F1", "Shift-Tab", "Ctrl-Y", "Alt-C", "a", "Enter".
std::string KeyWordName(uint16_t word);

// The program's main (arguments are not used).
int Main();

}  // namespace snxkeys
