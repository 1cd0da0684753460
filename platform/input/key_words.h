#pragma once
// The BIOS key words (scan code << 8 | character) that a PC keyboard with a US layout
// gives for a key or a typed character, so that host keys and input-script tokens reach
// the keyboard buffer as a real keyboard would fill it.
//
// Precedence of modifiers follows the BIOS keyboard handler: Alt first, then Ctrl, then
// Shift. Cursor keys give their keypad words (character 00h), which int 16h returns the
// same through AH = 00h and AH = 10h. Words that only a 101-key keyboard makes (F11, F12,
// Ctrl-Up, Alt-Enter ...) are given too; int 16h AH = 00h skips them as the BIOS does.

#include <cstdint>
#include <string_view>

namespace platform {

enum class Key : uint8_t {
  kEnter,
  kEsc,
  kTab,
  kSpace,
  kBackspace,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
};
constexpr int kKeyCount = static_cast<int>(Key::kF12) + 1;

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// The key word of a named key with modifiers; false when the keyboard gives none for that
// combination (e.g. Alt-keypad-5 has no word; Ctrl-Ins has one).
bool KeyWordFor(Key key, Modifiers mods, uint16_t& word);

// The key word of a typed character (a CP437 byte). Without modifiers every byte has a
// word: printable ASCII with its key's scan code, control characters as the Ctrl-letter
// or named key that types them (0Dh Enter, 1Bh Esc, 19h Ctrl-Y ...), bytes from 80h up
// with scan code 0 (Alt + keypad digits). With ctrl: Ctrl-letters and the few Ctrl-symbol
// keys (Ctrl-2 0300h, Ctrl-6, Ctrl-minus, Ctrl-[ ] \). With alt: Alt-letters (character
// 00h), Alt-digits (78h-81h), Alt-minus and Alt-equals, Alt + [ ] ; ' ` \ , . /.
// Shift upper-cases a letter. False when the combination gives no word.
bool KeyWordForChar(char ch, Modifiers mods, uint16_t& word);
uint16_t KeyWordForChar(char ch);  // plain typing; always has a word

// The key names of input scripts: "Enter" "Esc" "Tab" "Space" "Backspace" "Up" "Down"
// "Left" "Right" "Home" "End" "PgUp" "PgDn" "Ins" "Del" "F1" ... "F12". KeyFromName
// ignores letter case.
std::string_view KeyName(Key key);
bool KeyFromName(std::string_view name, Key& key);

// True for the words that only the 101-key services (int 16h AH = 10h/11h) return.
bool IsEnhancedKeyWord(uint16_t word);

}  // namespace platform
