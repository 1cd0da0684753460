#pragma once
// How the menu dialogs of the codes "19", "20" and "21" meet the desktop's menu bar on screen
// row 2. The caller passes the widths of the titles left of the menu (from which the dialog
// finds its column), the width of the menu's own title, and the menu numbers of its
// neighbours. While the dialog is open its title cells are shown selected (0x0F, white on
// black) and afterwards normal (0x70, black on light grey). Leaving the dialog with Left or
// Right (the pick list's "<" and ">") ends the run with the neighbour's number as the exit
// code, so that the caller opens that menu; Esc ends it with 0.

#include <cstdint>

namespace engine {

constexpr int kMenuBarRow = 2;
constexpr uint8_t kMenuTitleOpen = 0x0F;
constexpr uint8_t kMenuTitleClosed = 0x70;

// The title cells: width cells from column on row 2.
struct MenuTitle {
  int column = 0;
  int width = 0;
};
// PaintAttr of the title cells (characters stay).
void PaintMenuTitle(const MenuTitle& title, uint8_t attr);

// The neighbours' menu numbers and how the dialog was left.
struct MenuLeave {
  uint16_t left_value = 0;   // the result for Left
  uint16_t right_value = 0;  // the result for Right
  bool leave_flag = false;   // ended by Left or Right
  uint16_t value = 0;        // the leave value
  // Takes a pick-list result: true (and the flag and value set) for "<" and ">".
  bool Take(uint8_t pick);
  // The dialog's result: leave flag x leave value.
  uint16_t Result() const { return leave_flag ? value : 0; }
};

}  // namespace engine
