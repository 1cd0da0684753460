// The playing mode chooser.
#include "engine/playing_mode.h"

#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "engine/messages.h"
#include "toolkit/cell_table.h"
#include "toolkit/pick_list.h"
#include "toolkit/screen.h"
#include "toolkit/windows.h"

namespace engine {

namespace {

constexpr int kModes = 7;
constexpr int32_t kFirstModeLine = 155;

}  // namespace

void ChoosePlayingMode() {
  PlayerSettings& settings = Engine().settings;
  toolkit::CellTable items;
  toolkit::NewCellTable(items, kModes, 1, 30);
  toolkit::OpenColorWindow(43, 9, 13, kModes, "", toolkit::kDoubleFrame, toolkit::kTitleTopCentre,
                           2, 0xE0, 0xE0, 0xE0, 0x07, true);
  const std::vector<std::string> names = ReadMessages(kFirstModeLine, kModes);
  for (int i = 1; i <= kModes; ++i) toolkit::SetMenuItem(items, i, names[i - 1], false);
  toolkit::SetColors(0xE0E0E007, 0x0FF0E7, 0);
  // The list counts from 1 and sx_mode from 0, so mode 6 starts on entry 7.
  uint8_t current = static_cast<uint8_t>(settings.sx_mode + 1);
  const uint8_t chosen = toolkit::RunPickList(items, kModes, current);
  // Only a result from 1 to kModes is a choice, moved back to count from 0. Any other result
  // leaves sx_mode as it was.
  if (chosen >= 1 && chosen <= kModes) settings.sx_mode = static_cast<uint8_t>(chosen - 1);
  toolkit::CloseWindow();
  // Pairs with NewCellTable above. There is no early return, so the window and the table are
  // released on each way through.
  toolkit::FreeCellTable(items);
}

}  // namespace engine
