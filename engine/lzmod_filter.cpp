// The LZMOD filter list.
#include "engine/lzmod_filter.h"

#include <string>

#include "common/path_utils.h"
#include "common/text.h"
#include "engine/engine_state.h"
#include "rtl/system_files.h"
#include "toolkit/cell_table.h"
#include "toolkit/input.h"
#include "toolkit/list_dialogs.h"
#include "toolkit/screen.h"
#include "toolkit/windows.h"

namespace engine {

namespace {

constexpr int32_t kFirstEntryLine = 30;
constexpr int kEntries = 19;
// Must reach at least column 36, because the filter code is cut from the padded entry text.
constexpr int kEntryWidth = 38;

}  // namespace

// Joins program_dir and the file name directly, so the directory must already end in a backslash.
// The list is read whole and closed before the picker opens.
void ChooseLzmodFilter() {
  EngineState& engine = Engine();
  const std::string name = engine.program_dir + std::string(kLzmodListName);
  if (!common::FileExists(name)) return;
  toolkit::CellTable table;
  toolkit::NewCellTable(table, 20, 1, kEntryWidth);
  rtl::TextFile list(name);
  list.Reset();
  common::GoToLine(list, kFirstEntryLine);
  std::string line;
  for (int i = 1; i <= kEntries; ++i) {
    list.ReadLine(line, kMaxLineBuffer);
    // Padding gives a short or empty line the full width, so a file with fewer entries still fills
    // all 19 rows.
    toolkit::PutCellText(table, i, 1, common::PadRight(line, kEntryWidth));
  }
  list.Close();
  toolkit::SetColors(0x2F2F2F07, 0x0F2000, 0x1F50);
  uint16_t key = 0;
  const std::string chosen = toolkit::PickFromList(table, 20, 13, 0, kEntries, " LZMOD ",
                                                   toolkit::kDoubleFrame, true, key);
  // Esc is recognised by the key, not by the returned text.
  engine.settings.lz_mod_filter =
      key == toolkit::kKeyEsc ? std::string() : common::SubString(chosen, 34, 36);
  toolkit::FreeCellTable(table);
}

}  // namespace engine
