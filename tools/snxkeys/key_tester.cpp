/*
 * Polls the keyboard and the mouse driver of the virtual PC in one loop and logs what arrives as
 * lines of text. Main draws two heading rows, resets the mouse, then alternates between int 16h
 * and int 33h without waiting on either. A key word goes through KeyLine, which takes its number
 * from ToolkitKeyCode and its name from KeyWordName; button releases are formatted in the loop
 * itself. Screen keeps the next free log row, so log lines must go through AddLine to scroll.
 */
#include "tools/snxkeys/key_tester.h"

#include <cstdio>
#include <string_view>

#include "platform/input/key_words.h"
#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "toolkit/input.h"

namespace snxkeys {

namespace {

using platform::Regs;

constexpr uint8_t kTitleAttr = 0x1F;
constexpr uint8_t kHeaderAttr = 0x70;
constexpr uint8_t kLineAttr = 0x07;
constexpr uint8_t kNoteAttr = 0x0E;
constexpr int kFirstLogRow = 3;

// Mouse buttons, in the driver's order, with the key codes the toolkit names them by.
struct ButtonName {
  const char* name;
  int code;
};
constexpr ButtonName kButtons[] = {{"left", toolkit::kMouseLeftButton},
                                   {"right", toolkit::kMouseRightButton},
                                   {"middle", toolkit::kMouseMiddleButton}};

// Text video memory of the current mode, written directly as the suite's programs do.
class Screen {
 public:
  explicit Screen(platform::Machine& m) : m_(m) {
    const platform::Memory& mem = m.memory();
    // Mode 7 is monochrome text, with its memory at B0000h; the colour text modes use B8000h.
    base_ = mem.Read8(platform::kBdaBase + 0x49) == 7 ? 0xB0000 : 0xB8000;
    cols_ = mem.Read16(platform::kBdaBase + 0x4A);
    if (cols_ == 0) cols_ = 80;
    // The BIOS keeps the number of the last row here, counted from 0, so 24 means 25 rows.
    rows_ = mem.Read8(platform::kBdaBase + 0x84) + 1;
  }
  int rows() const { return rows_; }

  // col, row 1-based; text in code page 437; the rest of the row up to `width` is blank.
  void Put(int col, int row, std::string_view text, uint8_t attr, int width = 0) {
    if (row < 1 || row > rows_) return;
    int end = width > 0 ? col + width - 1 : col + static_cast<int>(text.size()) - 1;
    // Columns past the right edge are dropped, so long text can't run into the next row; col
    // itself must be 1 or more.
    for (int c = col, i = 0; c <= end && c <= cols_; ++c, ++i) {
      uint8_t ch = i < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[i]) : ' ';
      // A cell is two bytes, character then attribute: row 2, column 3 of 80 lies at (80 + 2) * 2
      // = 164.
      uint32_t at = base_ + static_cast<uint32_t>(((row - 1) * cols_ + (c - 1)) * 2);
      m_.memory().Write8(at, ch);
      m_.memory().Write8(at + 1, attr);
    }
  }

  void Clear() {
    for (int r = 1; r <= rows_; ++r) Put(1, r, "", kLineAttr, cols_);
  }

  // A new line at the bottom of the log; older lines move up.
  void AddLine(std::string_view text, uint8_t attr) {
    uint32_t row_bytes = static_cast<uint32_t>(cols_) * 2;
    // On 25 rows next_row_ reaches 26 once the log is full. Rows 4 to 25 then move to 3 to 24, top
    // down, so that no row is overwritten before it is copied.
    if (next_row_ > rows_) {
      for (int r = kFirstLogRow; r < rows_; ++r) {
        for (uint32_t i = 0; i < row_bytes; ++i) {
          uint32_t to = base_ + static_cast<uint32_t>(r - 1) * row_bytes + i;
          m_.memory().Write8(to, m_.memory().Read8(to + row_bytes));
        }
      }
      next_row_ = rows_;
    }
    Put(1, next_row_, text, attr, cols_);
    ++next_row_;
  }

 private:
  platform::Machine& m_;
  uint32_t base_ = 0xB8000;
  int cols_ = 80;
  int rows_ = 25;
  int next_row_ = kFirstLogRow;
};

std::string Hex(unsigned value, int digits) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
  return buffer;
}

std::string Padded(std::string s, size_t width) {
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

std::string KeyLine(uint16_t word) {
  uint8_t ch = word & 0xFF, scan = word >> 8;
  std::string line = Padded(std::to_string(ToolkitKeyCode(word)), 5) + "   " + Hex(scan, 2) +
                     "h   " + Hex(ch, 2) + "h  ";
  line += ch != 0 ? static_cast<char>(ch) : ' ';  // control characters show their glyphs
  line += "   " + Hex(word, 4) + "h   " + KeyWordName(word);
  if (platform::IsEnhancedKeyWord(word)) line += "  (101-key word: the programs skip it)";
  return line;
}

// Function 6 reports one button's releases since the last such call and clears the count, so
// several releases between two polls make one line, at the last position.
bool MouseReleased(platform::Machine& m, int button, int& x, int& y) {
  Regs r;
  r.ax = 0x0006;
  r.bx = static_cast<uint16_t>(button);
  m.Int(0x33, r);
  x = r.cx;
  y = r.dx;
  return r.bx != 0;
}

}  // namespace

int ToolkitKeyCode(uint16_t word) {
  uint8_t ch = word & 0xFF, scan = word >> 8;
  // 48E0h thus gives 505, as 4800h does; with scan code 0, E0h stays a character.
  if (ch == 0xE0 && scan != 0) ch = 0;  // E0h: a grey key's marker, not a character
  return toolkit::KeyCode(ch, scan);
}

std::string KeyWordName(uint16_t word) {
  using platform::Modifiers;
  static const std::pair<const char*, Modifiers> kCombos[] = {
      {"", {}},
      {"Shift-", {.shift = true}},
      {"Ctrl-", {.ctrl = true}},
      {"Alt-", {.alt = true}},
  };
  uint16_t w = 0;
  for (const auto& [prefix, mods] : kCombos) {
    // The first match wins: named keys go before characters, and unmodified keys before modified
    // ones. Only one modifier is tried at a time.
    for (int k = 0; k < platform::kKeyCount; ++k) {
      auto key = static_cast<platform::Key>(k);
      if (platform::KeyWordFor(key, mods, w) && w == word) {
        return prefix + std::string(platform::KeyName(key));
      }
    }
  }
  // Characters: plain typing, then Ctrl and Alt with a letter or symbol key.
  for (const auto& [prefix, mods] : kCombos) {
    if (mods.shift) continue;  // shifted characters are typed plainly ("A", "!")
    for (int c = 0x21; c < 0x7F; ++c) {
      if (platform::KeyWordForChar(static_cast<char>(c), mods, w) && w == word) {
        // Ctrl and Alt names show capitals: y is 121, less 32 is 89, so 1519h reads Ctrl-Y.
        bool lower = c >= 'a' && c <= 'z';
        char shown =
            (mods.ctrl || mods.alt) && lower ? static_cast<char>(c - 32) : static_cast<char>(c);
        return prefix + std::string(1, shown);
      }
    }
  }
  if ((word >> 8) == 0 && word != 0) return "character (Alt + keypad digits)";
  return "";
}

int Main() {
  platform::Machine& m = platform::Pc();
  Screen screen(m);
  screen.Clear();
  screen.Put(1, 1, " snxkeys - press keys or click; Esc twice ends", kTitleAttr, 80);
  screen.Put(1, 2, " code  scan  char     word    key", kHeaderAttr, 80);
  Regs r;
  r.ax = 0x0100;
  r.cx = 0x2000;  // no cursor
  m.Int(0x10, r);

  r = {};
  m.Int(0x33, r);  // reset: AX = FFFFh when a driver is there
  bool mouse = r.ax == 0xFFFF;
  if (mouse) {
    r = {};
    r.ax = 0x0001;
    m.Int(0x33, r);
  } else {
    screen.AddLine("(no mouse driver: clicks are not shown)", kNoteAttr);
  }

  bool last_was_esc = false;
  while (true) {
    r = {};
    r.ax = 0x1100;  // 101-key peek, so that F11, F12 and the like show too
    m.Int(0x16, r);
    // The peek leaves the key in the buffer and sets the zero flag when there is none. Reading
    // only after a successful peek keeps the loop from blocking, so clicks are still noticed.
    if (!r.zero) {
      r = {};
      r.ax = 0x1000;
      m.Int(0x16, r);
      screen.AddLine(KeyLine(r.ax), kLineAttr);
      // Only the character byte is compared, so a word with 1Bh and another scan code counts as
      // Esc too.
      bool esc = (r.ax & 0xFF) == 0x1B;
      if (esc && last_was_esc) return 0;
      last_was_esc = esc;
    }
    for (int b = 0; mouse && b < 3; ++b) {
      int x = 0, y = 0;
      if (!MouseReleased(m, b, x, y)) continue;
      // The driver reports pixels, 8 to a text cell: 76 / 8 + 1 is column 10.
      screen.AddLine(Padded(std::to_string(kButtons[b].code), 5) + "   " + kButtons[b].name +
                         " button at column " + std::to_string(x / 8 + 1) + ", row " +
                         std::to_string(y / 8 + 1) + " (pixel " + std::to_string(x) + ", " +
                         std::to_string(y) + ")",
                     kLineAttr);
      // A click between two Esc presses breaks the pair.
      last_was_esc = false;
    }
  }
}

}  // namespace snxkeys
