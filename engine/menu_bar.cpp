// The menu dialogs' side of the desktop's menu bar.
#include "engine/menu_bar.h"

#include "toolkit/pick_list.h"
#include "toolkit/screen.h"

namespace engine {

void PaintMenuTitle(const MenuTitle& title, uint8_t attr) {
  toolkit::PaintAttr(title.column, kMenuBarRow, attr >> 4, attr & 0x0F, title.width, false);
}

bool MenuLeave::Take(uint8_t pick) {
  if (pick != toolkit::kPickLeft && pick != toolkit::kPickRight) return false;
  leave_flag = true;
  value = pick == toolkit::kPickLeft ? left_value : right_value;
  return true;
}

}  // namespace engine
