#pragma once
// What the installer keeps for its whole run.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "setup/install_archive.h"
#include "toolkit/cell_table.h"

namespace setup {

struct SetupState {
  std::string install_dir;  // as typed, no backslash added
  std::string work_text;    // an earlier installation's directory, then the language code
  std::string autoexec_path;
  std::vector<FileEntry> file_table;  // the built-in table unless a test put another
  toolkit::CellTable chosen;          // the chosen component lines
  int chosen_count = 0;
};

SetupState& Setup();

// Whether the component is among the chosen lines (their first character as a number).
bool ComponentChosen(int component);

// Closes every window, grey on black, clears the screen, writes "Installation aborted."
// and ends the program with exit code 0.
[[noreturn]] void AbortSetup();

// The installer's message box: each line one row (a line "-" is an empty row, others are
// centred), kind 4 at (x, y) with content width × lines in the current colours; waits for
// Enter (with the OK button) when wait_enter, else leaves it open.
void ShowBox(int x, int y, int width, const std::vector<std::string>& lines, bool wait_enter);

// The installer's menus of four items in the window the caller opened: Left and Right do
// not leave them (the menu runs again from item 1). The item chosen, or 0 after Esc.
uint8_t RunFourItemMenu(const std::array<const char*, 4>& items);

}  // namespace setup
