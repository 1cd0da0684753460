/*
 * Translates SDL key presses and typed text into 16-bit key words for the machine. SdlKeyWord
 * handles presses that have a word of their own and returns false for the rest, whose characters
 * arrive as text and go through SdlTextKeyWords. SdlSuppressesText reads the modifiers the same
 * way, so that a Ctrl or Alt combination is not also counted as typed text.
 */
#include "hosts/sdl_keys.h"

#include "platform/input/key_words.h"
#include "platform/video/screen_file.h"

namespace hosts {

namespace {

using platform::Key;

struct NamedKey {
  SDL_Keycode sdl;
  Key key;
  bool keypad;  // a keypad key: named only without Num Lock
};

constexpr NamedKey kNamedKeys[] = {
    {SDLK_RETURN, Key::kEnter, false},
    {SDLK_KP_ENTER, Key::kEnter, false},
    {SDLK_ESCAPE, Key::kEsc, false},
    {SDLK_TAB, Key::kTab, false},
    {SDLK_BACKSPACE, Key::kBackspace, false},
    {SDLK_UP, Key::kUp, false},
    {SDLK_DOWN, Key::kDown, false},
    {SDLK_LEFT, Key::kLeft, false},
    {SDLK_RIGHT, Key::kRight, false},
    {SDLK_HOME, Key::kHome, false},
    {SDLK_END, Key::kEnd, false},
    {SDLK_PAGEUP, Key::kPgUp, false},
    {SDLK_PAGEDOWN, Key::kPgDn, false},
    {SDLK_INSERT, Key::kIns, false},
    {SDLK_DELETE, Key::kDel, false},
    {SDLK_F1, Key::kF1, false},
    {SDLK_F2, Key::kF2, false},
    {SDLK_F3, Key::kF3, false},
    {SDLK_F4, Key::kF4, false},
    {SDLK_F5, Key::kF5, false},
    {SDLK_F6, Key::kF6, false},
    {SDLK_F7, Key::kF7, false},
    {SDLK_F8, Key::kF8, false},
    {SDLK_F9, Key::kF9, false},
    {SDLK_F10, Key::kF10, false},
    {SDLK_F11, Key::kF11, false},
    {SDLK_F12, Key::kF12, false},
    {SDLK_KP_8, Key::kUp, true},
    {SDLK_KP_2, Key::kDown, true},
    {SDLK_KP_4, Key::kLeft, true},
    {SDLK_KP_6, Key::kRight, true},
    {SDLK_KP_7, Key::kHome, true},
    {SDLK_KP_1, Key::kEnd, true},
    {SDLK_KP_9, Key::kPgUp, true},
    {SDLK_KP_3, Key::kPgDn, true},
    {SDLK_KP_0, Key::kIns, true},
    {SDLK_KP_PERIOD, Key::kDel, true},
};

platform::Modifiers ModifiersOf(uint16_t mod) {
  platform::Modifiers m;
  m.shift = (mod & KMOD_SHIFT) != 0;
  m.ctrl = (mod & KMOD_CTRL) != 0;
  // KMOD_MODE is AltGr: such a press must type its character, so it does not count as Alt here
  // even when an Alt bit is set with it.
  m.alt = (mod & KMOD_ALT) != 0 && !(mod & KMOD_MODE);
  return m;
}

}  // namespace

bool SdlKeyWord(SDL_Keycode key, uint16_t sdl_mod, uint16_t& word) {
  platform::Modifiers mods = ModifiersOf(sdl_mod);
  bool num_lock = (sdl_mod & KMOD_NUM) != 0;
  for (const NamedKey& k : kNamedKeys) {
    if (k.sdl != key) continue;
    if (k.keypad && num_lock) return false;  // types its digit or point
    return platform::KeyWordFor(k.key, mods, word);
  }
  // A plain or shifted space is left to text input; only with Ctrl or Alt does it need a word from
  // here.
  if (key == SDLK_SPACE && (mods.ctrl || mods.alt)) {
    return platform::KeyWordFor(Key::kSpace, mods, word);
  }
  // Ctrl and Alt combinations of the keys that type ASCII: SDL names them by the
  // unshifted character of the key.
  if ((mods.ctrl || mods.alt) && key > 0x20 && key < 0x7F) {
    // Ctrl+A arrives as 'a' (0x61) and is passed on with its modifiers. Enter, Esc, Tab, Backspace
    // and Delete (0x7F) lie outside this range, but the table has already matched them.
    return platform::KeyWordForChar(static_cast<char>(key), mods, word);
  }
  return false;
}

bool SdlSuppressesText(uint16_t sdl_mod) {
  platform::Modifiers mods = ModifiersOf(sdl_mod);
  return mods.ctrl || mods.alt;
}

std::vector<uint16_t> SdlTextKeyWords(std::string_view utf8) {
  std::vector<uint16_t> words;
  while (!utf8.empty()) {
    char32_t code_point = 0;
    size_t length = 0;
    // Malformed input ends the loop and keeps the words made so far; the zero-length test prevents
    // looping forever on the same byte.
    if (!platform::DecodeUtf8(utf8, code_point, length) || length == 0) break;
    utf8.remove_prefix(length);
    uint8_t ch = 0;
    if (platform::UnicodeToCp437(code_point, ch)) {
      words.push_back(platform::KeyWordForChar(static_cast<char>(ch)));
    }
  }
  return words;
}

}  // namespace hosts
