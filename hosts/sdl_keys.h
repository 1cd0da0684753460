#pragma once
// Window keyboard to BIOS key words. A key press gives its word here when it is a named
// key (Enter, Esc, cursor keys, F-keys, the keypad without Num Lock ...) or a letter, digit
// or symbol held with Ctrl or Alt; every other press types a character, which arrives as
// SDL text input and becomes the word of that code page 437 character. So the host's
// keyboard layout decides what a plain key types, and the PC's US layout what a Ctrl or
// Alt combination gives, as on a DOS machine with a US keyboard driver.

#include <SDL2/SDL_keyboard.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace hosts {

// The word of a key press; false when it types text or gives no word.
bool SdlKeyWord(SDL_Keycode key, uint16_t sdl_mod, uint16_t& word);
// True while text input should be ignored: Ctrl or Alt is held (their presses give words
// of their own), but not AltGr, which types characters.
bool SdlSuppressesText(uint16_t sdl_mod);
// The words of typed UTF-8 text; characters without a code page 437 byte are dropped.
std::vector<uint16_t> SdlTextKeyWords(std::string_view utf8);

}  // namespace hosts
