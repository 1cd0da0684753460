#include "toolkit/list_dialogs.h"

#include <algorithm>
#include <array>

#include "common/path_utils.h"
#include "common/text.h"
#include "platform/dos/dos.h"
#include "platform/machine/run.h"
#include "toolkit/directory.h"
#include "toolkit/input.h"
#include "toolkit/scroll_list.h"

namespace toolkit {

namespace {

constexpr int kDefaultRows = 8;
constexpr int kListWindowKind = 5;

// The width parameter of a list over cells of the table's width: the line of a plain list
// is a blank and the cell, in w + 15 characters.
int ListWidth(const CellTable& items) {
  // A table of width 40 gives 28; one narrower than 12 would go negative and is held at 0.
  return std::max(TableWidth(items) - 12, 0);
}

// The current drive and every drive's current directory, to be put back after browsing.
class DirectoryMemo {
 public:
  DirectoryMemo() : dos_(platform::Pc().Get<platform::Dos>()) {
    drive_ = dos_.CurrentDrive();
    for (uint8_t d = 0; d < 26; ++d) {
      std::string dir;
      // Drives are numbered from 1 in this call, so d = 2 asks for drive 3, and its directory
      // GAMES is kept as C:\GAMES. A drive that fails keeps an empty string, which Restore skips.
      if (dos_.GetCurrentDir(static_cast<uint8_t>(d + 1), dir) == platform::DosError::kNone) {
        dirs_[d] = std::string(1, static_cast<char>('A' + d)) + ":\\" + dir;
      }
    }
  }
  void Restore() {
    for (const std::string& dir : dirs_) {
      if (!dir.empty()) dos_.ChangeDir(dir);
    }
    // In DOS, changing the directory of a named drive does not select that drive, so the current
    // drive is set separately.
    dos_.SetCurrentDrive(drive_);
  }

 private:
  platform::Dos& dos_;
  uint8_t drive_ = 0;
  std::array<std::string, 26> dirs_;
};

int FileListWidth(uint8_t mode) {
  // Tested from the widest column down, so a mode with both the size and time bits gets 34.
  if ((mode & kColumnTime) != 0) return 34;
  if ((mode & kColumnDate) != 0) return 23;
  if ((mode & kColumnSize) != 0) return 10;
  return 0;
}

}  // namespace

std::string PickFromList(CellTable& items, int x, int y, int rows, int count,
                         std::string_view title, const FrameSet& frame, bool shadow,
                         uint16_t& key) {
  const int w = ListWidth(items);
  if (rows <= 0) rows = kDefaultRows;
  if (count <= 0) count = TableRows(items);
  OpenWindow(x, y, x + w + 30, y + rows + 3, title, frame, kTitleTopCentre, kListWindowKind,
             shadow);
  int top = 1, sel = 1;
  RunScrollList(x, y, key, items, nullptr, top, sel, "", count, w, rows, kModePlain);
  // Both positions count from 1: top 5 and sel 3 give row 5 + 3 - 1 = 7.
  std::string chosen = key == kKeyEsc ? std::string() : GetCellText(items, top + sel - 1, 1);
  CloseWindow();
  return chosen;
}

std::string FileRequester(std::string_view mask, int x, int y, const FrameSet& frame, bool shadow,
                          uint8_t mode, uint16_t& key) {
  // Has to be built before the list runs, as the user may change drive and directory there.
  DirectoryMemo memo;
  const int w = FileListWidth(mode);
  const int rows = kDefaultRows;
  const std::string list_mask = mask == "*" ? std::string("*.*") : std::string(mask);

  CellTable items;
  NewCellTable(items, kDirectoryRows, 1, kDirectoryNameWidth);
  int count = 0;
  ReadDirectory(list_mask, items, count);

  OpenWindow(x, y, x + w + 30, y + rows + 5, " " + list_mask + " ", frame, kTitleTopCentre,
             kListWindowKind, shadow);
  int top = 1, sel = 1;
  RunScrollList(x, y, key, items, nullptr, top, sel, list_mask, count, w, rows, mode);
  std::string result;
  if (key != kKeyEsc) {
    // Built while the directory the user walked to is still current and items still holds the
    // names; the calls after CloseWindow end both.
    result = common::Cut(
        common::AddBackslash(common::CurrentDir()) + GetCellText(items, top + sel - 1, 1),
        common::kMaxPath);
  }
  CloseWindow();
  FreeCellTable(items);
  memo.Restore();
  return result;
}

void MultiSelect(CellTable& items, CellTable& chosen, int& chosen_count, std::string_view title,
                 int x, int y, const FrameSet& frame, bool shadow, uint16_t& key) {
  const int rows = TableRows(items);
  CellTable marks;
  // One cell for each item, in the same row order; a value of 1 after the list has run means the
  // item is marked.
  NewCellTable(marks, static_cast<uint16_t>(rows), 1, 1);
  OpenWindow(x, y, x + TableWidth(items) + 18, y + kDefaultRows + 3, title, frame, kTitleTopCentre,
             kListWindowKind, shadow);
  int top = 1, sel = 1, count = rows;
  RunScrollList(x, y, key, items, &marks, top, sel, "", count, ListWidth(items), kDefaultRows,
                kModeMultiLine);
  CloseWindow();
  chosen_count = 0;
  // Stops when chosen is full: with items 2, 5 and 7 marked and two rows in chosen, items 2 and 5
  // are copied and chosen_count is 2.
  for (int i = 1; i <= rows && chosen_count < TableRows(chosen); ++i) {
    if (GetCellValue(marks, i, 1) == 1) {
      PutCellText(chosen, ++chosen_count, 1, GetCellText(items, i, 1));
    }
  }
  FreeCellTable(marks);
}

}  // namespace toolkit
