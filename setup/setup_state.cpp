/*
 * Holds the state shared by the installer's steps, together with the abort, the message box and
 * the small menu they have in common. The state is reached through Setup(), which takes it from
 * the platform's run, so callers share one object without passing it around.
 */
#include "setup/setup_state.h"

#include "common/text.h"
#include "platform/machine/run.h"
#include "rtl/console.h"
#include "toolkit/message_box.h"
#include "toolkit/pick_list.h"
#include "toolkit/windows.h"

namespace setup {

SetupState& Setup() {
  return platform::RunState<SetupState>();
}

bool ComponentChosen(int component) {
  SetupState& s = Setup();
  // Rows count from 1. Before ChooseComponents has run chosen_count is 0, so no component counts
  // as chosen.
  for (int row = 1; row <= s.chosen_count; ++row) {
    const std::string line = toolkit::GetCellText(s.chosen, row, 1);
    if (!line.empty() && line[0] - '0' == component) return true;
  }
  return false;
}

void AbortSetup() {
  // Closes whatever is open, so callers can abort without closing their own windows first.
  toolkit::CloseAllWindows();
  rtl::SetTextAttr(0x07);
  rtl::ClrScr();
  rtl::WriteLn("Installation aborted.");
  platform::Halt(0);
}

// Never closes its window, even after waiting for Enter; the caller does that or aborts.
void ShowBox(int x, int y, int width, const std::vector<std::string>& lines, bool wait_enter) {
  const int count = static_cast<int>(lines.size());
  toolkit::OpenWindow(x, y, width, count, "", toolkit::kDoubleFrame, toolkit::kTitleTopCentre, 4,
                      true);
  toolkit::CellTable box;
  // One column wider than the window's content, because each text carries a centring mark in
  // front.
  toolkit::NewCellTable(box, static_cast<uint16_t>(count), 1, static_cast<uint16_t>(width + 1));
  for (int i = 0; i < count; ++i) {
    const std::string& line = lines[static_cast<size_t>(i)];
    if (line != "-")
      toolkit::PutCellText(box, i + 1, 1, std::string(1, toolkit::kCentreMark) + line);
  }
  toolkit::MessageBox(box, count, wait_enter ? 13 : 0);
  toolkit::FreeCellTable(box);
}

uint8_t RunFourItemMenu(const std::array<const char*, 4>& items) {
  toolkit::CellTable table;
  toolkit::NewCellTable(table, 4, 1, 40);
  for (int i = 0; i < 4; ++i)
    toolkit::SetMenuItem(table, i + 1, items[static_cast<size_t>(i)], false);
  uint8_t result = 0;
  // The table is filled once and serves each repeat, so it is freed only after the loop.
  do {
    uint8_t current = 1;
    result = toolkit::RunPickList(table, 4, current);
  } while (result == toolkit::kPickLeft || result == toolkit::kPickRight);
  toolkit::FreeCellTable(table);
  return result;
}

}  // namespace setup
