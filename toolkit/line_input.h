#pragma once
// Line input: the single-line editor with horizontal scrolling that the line-input dialogs
// and the scrolling lists' search field are built on, and the installer's input field with
// its set of accepted characters.
//
// The editor keeps its state between calls (EditorState()): where the cursor starts in the
// next edit, where it ended, the insert/overwrite mode (Ins toggles it and the mode carries
// over) and the key that ended the edit. The scrolling lists set search_mode while their
// incremental search runs; then more keys end an edit, so that the list sees them.

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

namespace toolkit {

struct EditorState {
  // Field column the next EditLine starts on; 0 = just after the text. After each edit
  // x + cursor - 2 (the cursor column when the field starts at column 2).
  uint8_t start_column = 0;
  uint8_t position = 0;  // character position of the cursor when the last edit ended
  bool overwrite = false;
  uint16_t last_key = 0;     // the key that ended the last edit
  bool search_mode = false;  // set by the scrolling lists around their search edit
};
// The run's editor state.
EditorState& Editor();

// Edits text (up to max_length characters) in a field of width cells at window-relative
// (x, y), scrolling it horizontally. Printable keys replace (overwrite) or insert; Backspace,
// Del, Home, End, Left, Right, Ins and Ctrl-Y (empties the text) edit; Enter ends. In search
// mode also Tab, Esc, Up, Down, PgUp, PgDn, Ctrl-Y and Backspace at the first position end
// the edit; otherwise those are ignored. Returns the text without trailing blanks; the
// ending key goes to Editor().last_key. The cursor is hidden afterwards unless in search
// mode.
std::string EditLine(int x, int y, int max_length, std::string_view text, int width);

// Line input on the first row of the current window: the row cleared (the whole window when
// it is not the 80 x 25 screen), start column 1, EditLine at (2, 1) in a field of
// min(window width - 1, max_length) cells, the cursor hidden.
std::string InputLine(int max_length, std::string_view text);

// --- the installer's input field ---------------------------------------------------------
// Bit c set: character c is accepted.
using CharSet = std::bitset<256>;
// Characters 20h to FEh: what an empty set stands for.
CharSet DefaultInputChars();
// The characters of s.
CharSet CharsOf(std::string_view s);

// What InputField returns after Esc: the single character FFh.
inline constexpr std::string_view kInputCancelled = "\xFF";

// Writes prompt at window-relative (x, y) and edits text in a field of width cells just
// after it, in attribute attr; characters outside allowed (the default set when allowed is
// empty) are refused. Starts in overwrite mode with the cursor on the first character. Ins
// toggles the mode, Ctrl-Y empties the field, Enter ends; Esc ends with kInputCancelled.
// Afterwards the field shows the result in the text attribute. Returns the text without
// trailing blanks.
std::string InputField(int x, int y, std::string_view prompt, int width, const CharSet& allowed,
                       std::string_view text, uint8_t attr);

}  // namespace toolkit
