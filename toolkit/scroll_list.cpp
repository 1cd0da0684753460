/*
 * Runs a scrolling list with buttons, a search line and optional marks inside the caller's current
 * window. RunScrollList builds a ScrollRun, whose loop paints the bar, takes a key or turns a
 * click into one, and hands it to KeyStep until that ends the list. The family taken from the mode
 * byte decides which buttons appear and what Enter, Space and a click do. The first visible item,
 * the bar row and the item count are the caller's own variables, so after the return they tell
 * where the list stood.
 */
#include "toolkit/scroll_list.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "common/format.h"
#include "common/path_utils.h"
#include "common/text.h"
#include "rtl/console.h"
#include "toolkit/buttons.h"
#include "toolkit/directory.h"
#include "toolkit/input.h"
#include "toolkit/line_input.h"
#include "toolkit/screen.h"

namespace toolkit {

namespace {

constexpr uint16_t kKeySpace = ' ';
constexpr char kRule = '\xC4';
constexpr char kSeparator = '\xB3';
constexpr int kMaxSearch = 69;
constexpr size_t kMaxPlainMarkedLine = 52;
constexpr int kCountRow = 10;  // the item count, shown only when the page is taller

// The row is relative to the window; the column is not stored, because every button stands at w +
// 18.
struct Button {
  int row;
  std::string_view caption;
  uint16_t key;  // what a click on it stands for
};

// Only the first button_count entries are real. The rest are zero-filled, so code should go
// through ButtonsOf rather than walk the array.
struct FamilySpec {
  ListFamily family;
  std::array<Button, 4> buttons;
  int button_count;
};

// A button can do no more than its key does for the same family. Changing directory is therefore
// Enter in kMultiFile, but Alt-C in kDirChooser, where Enter ends the list.
constexpr FamilySpec kFamilies[] = {
    {ListFamily::kFiles, {{{2, "   OK   ", kKeyEnter}, {4, " Cancel ", kKeyEsc}}}, 2},
    {ListFamily::kDirChooser,
     {{{2, " Ch.dir ", kKeyAltC}, {4, "   OK   ", kKeyEnter}, {6, " Cancel ", kKeyEsc}}},
     3},
    {ListFamily::kMultiFile,
     {{{1, " Select ", kKeySpace},
       {3, " Cancel ", kKeyEsc},
       {5, " Ch.Dir ", kKeyEnter},
       {7, "Continue", kKeyF10}}},
     4},
    {ListFamily::kMultiLine,
     {{{1, " Select ", kKeySpace}, {3, " Cancel ", kKeyEsc}, {7, "Continue", kKeyF10}}},
     3},
    {ListFamily::kPlain, {{{2, "   OK   ", kKeyEnter}, {4, " Cancel ", kKeyEsc}}}, 2},
};

const FamilySpec& SpecOf(ListFamily family) {
  for (const FamilySpec& spec : kFamilies) {
    if (spec.family == family) return spec;
  }
  return kFamilies[0];
}

std::span<const Button> ButtonsOf(ListFamily family) {
  const FamilySpec& spec = SpecOf(family);
  return std::span(spec.buttons).first(static_cast<size_t>(spec.button_count));
}

bool HasMarks(ListFamily family) {
  return family == ListFamily::kMultiFile || family == ListFamily::kMultiLine;
}

bool Marked(const CellTable* marks, int item) {
  return marks != nullptr && GetCellValue(*marks, item, 1) == 1;
}

// The text of list line `item` before padding.
std::string LineText(const CellTable& items, const CellTable* marks, int item, uint8_t mode) {
  const ListFamily family = FamilyOf(mode);
  const std::string text = GetCellText(items, item, 1);
  // The first column is kept for the mark, with a blank in its place, so marked and unmarked lines
  // stay aligned.
  const char mark = HasMarks(family) && Marked(marks, item) ? kMarkChar : ' ';
  switch (family) {
    case ListFamily::kMultiLine:
      return mark + common::Cut(text, kMaxPlainMarkedLine);
    case ListFamily::kPlain:
      return " " + text;
    default:
      return mark + FileLineColumns(text, mode & 7);
  }
}

void DrawLines(const CellTable& items, const CellTable* marks, int top, int count, int w, int rows,
               uint8_t mode) {
  const uint8_t attr = rtl::TextAttr();
  for (int row = 1; row <= rows; ++row) {
    const int item = top + row - 1;
    // Rows past the last item are written as blanks, which wipes what an earlier page left there:
    // with 5 items and 10 rows, rows 6 to 10 are blank.
    const std::string text = item <= count ? LineText(items, marks, item, mode) : std::string();
    FastWrite(1, row, common::PadRight(text, w + 15), attr);
    FastWrite(w + 16, row, std::string(1, kSeparator), attr);
  }
}

// One run of the list: the caller's variables, the search text, the pointer.
class ScrollRun {
 public:
  // top, sel and count are held as references and change while the list runs. A rows value below 1
  // is raised to 1, so that there is a row for the bar and paging moves by at least one item.
  ScrollRun(int x, int y, CellTable& items, CellTable* marks, int& top, int& sel,
            std::string_view mask, int& count, int w, int rows, uint8_t mode)
      : x_(x),
        y_(y),
        items_(items),
        marks_(marks),
        top_(top),
        sel_(sel),
        mask_(mask),
        count_(count),
        w_(std::max(w, 0)),
        rows_(std::max(rows, 1)),
        mode_(mode),
        family_(FamilyOf(mode)) {}

  uint16_t Run();

 private:
  // Items count from 1: with top_ 11 and sel_ 3 the bar is on item 13.
  int Item() const { return top_ + sel_ - 1; }
  std::string ItemName() const { return GetCellText(items_, Item(), 1); }
  // On an empty list Item() is 1 and count_ 0, so this is false. Test it before using the item
  // under the bar.
  bool HasItem() const { return Item() >= 1 && Item() <= count_; }
  bool ItemIsPlainFile() const { return HasItem() && common::IsPlainFile(ItemName()); }

  void PaintBar() const;
  void RemoveBar() const;
  void Redraw() const;
  void ClearRedraw() const;
  void SetAllMarks(uint8_t value);

  void Up();
  void Down();
  void PageDown();
  void JumpToLetter(uint16_t key);
  void Search();
  // A change DOS refuses leaves everything as it was; false then.
  bool ChangeDirectory(std::string_view mask);
  void ToggleMark();
  bool Enter();
  // Applies one key; true when the list ends.
  bool KeyStep(uint16_t key);
  // The key a waiting key or a click stands for; 0 when nothing happened.
  uint16_t MouseStep();
  uint16_t ClickKey();

  // The interior's top-left corner as 0-based screen cells, needed only to place mouse clicks;
  // drawing relies on the current window instead.
  int x_, y_;
  CellTable& items_;
  CellTable* marks_;
  int& top_;
  int& sel_;
  std::string mask_;
  int& count_;
  int w_, rows_;
  uint8_t mode_;
  ListFamily family_;
  // Kept from one search to the next, so Tab offers the previous text again.
  std::string search_;
  bool mouse_ = false;
};

void ScrollRun::PaintBar() const {
  const uint8_t bar = Colors().bar_color;
  // The attribute is split for PaintAttr: 70h gives background 7 and foreground 0. The bar changes
  // colours only and stops short of the separator at w + 16.
  PaintAttr(1, sel_, bar >> 4, bar & 0x0F, w_ + 14, true);
}

// This works on row sel_, so it must run before sel_ changes; otherwise the old bar would stay on
// screen.
void ScrollRun::RemoveBar() const {
  const uint8_t attr = rtl::TextAttr();
  PaintAttr(1, sel_, attr >> 4, attr & 0x0F, w_ + 14, true);
}

void ScrollRun::Redraw() const {
  DrawScrollList(items_, marks_, top_, count_, w_, rows_, mode_);
  // DrawScrollList hides the pointer and leaves it hidden, so it has to be shown again here.
  if (mouse_) ShowMouse();
}

void ScrollRun::ClearRedraw() const {
  rtl::ClrScr();
  Redraw();
}

void ScrollRun::SetAllMarks(uint8_t value) {
  if (marks_ == nullptr) return;
  for (int i = 1; i <= count_; ++i) PutCellValue(*marks_, i, 1, value);
}

void ScrollRun::Up() {
  RemoveBar();
  // The bar moves within the page first, and the list scrolls only when it is on the top row. The
  // bar removed above is painted again by the loop in Run.
  if (sel_ > 1) {
    --sel_;
  } else if (top_ > 1) {
    --top_;
    Redraw();
  }
}

void ScrollRun::Down() {
  RemoveBar();
  // With 10 rows and 25 items the bar goes down to row 10, then top_ climbs to 16, where item 25
  // is on the last row. The test against count_ stops the bar on a page that is not full.
  if (sel_ < rows_ && Item() < count_) {
    ++sel_;
  } else if (top_ + rows_ - 1 < count_) {
    ++top_;
    Redraw();
  }
}

void ScrollRun::PageDown() {
  RemoveBar();
  if (top_ + rows_ > count_) return;
  // With 25 items and 10 rows, top_ goes from 11 to 21 and a bar on row 8 is pulled up to row 5.
  // The return above guarantees at least one item on the new page, so the upper bound of the clamp
  // is 1 or more.
  top_ += rows_;
  // The last page may be short: the bar stays on an item.
  sel_ = std::clamp(sel_, 1, count_ - top_ + 1);
  Redraw();
}

void ScrollRun::JumpToLetter(uint16_t key) {
  const char wanted = common::UpperCase(std::string(1, static_cast<char>(key)))[0];
  // The scan begins below the top row, not below the bar. A hit becomes the top row, so the same
  // letter pressed again finds the next match; there is no wrap to the start.
  for (int i = top_ + 1; i <= count_; ++i) {
    const std::string text = GetCellText(items_, i, 1);
    if (!text.empty() && common::UpperCase(text.substr(0, 1))[0] == wanted) {
      top_ = i;
      sel_ = 1;
      ClearRedraw();
      return;
    }
  }
}

void ScrollRun::Search() {
  RemoveBar();
  EditorState& editor = Editor();
  editor.search_mode = true;
  editor.start_column = 1;
  // The editor may also return on other keys. Editing then resumes with the text typed so far,
  // until Enter, Esc or Tab.
  do {
    search_ = EditLine(2, rows_ + 2, kMaxSearch, search_, w_ + 29);
  } while (editor.last_key != kKeyEnter && editor.last_key != kKeyEsc &&
           editor.last_key != kKeyTab);
  SetCursorShape(kCursorHidden);
  // The editor state is shared, so search mode is switched off before the return below; Esc and
  // Tab must not leave it on.
  editor.search_mode = false;
  // An empty text is found nowhere, as a substring test of the empty string reports.
  if (editor.last_key != kKeyEnter || search_.empty()) return;
  const std::string wanted = common::UpperCase(search_);
  // Starting below the top row lets Tab and Enter with the kept text step on to the next hit.
  // Without a hit the position stays as it was.
  for (int i = top_ + 1; i <= count_; ++i) {
    if (common::UpperCase(GetCellText(items_, i, 1)).find(wanted) != std::string::npos) {
      top_ = i;
      sel_ = 1;
      ClearRedraw();
      return;
    }
  }
}

bool ScrollRun::ChangeDirectory(std::string_view mask) {
  if (!HasItem() || !ChangeToEntry(ItemName())) return false;
  // The item table and count_ are replaced, but not the marks; a family with marks has to clear
  // them afterwards. The position goes back to 1 because the old one may lie beyond the new list.
  ReadDirectory(mask, items_, count_);
  top_ = sel_ = 1;
  ClearRedraw();
  return true;
}

void ScrollRun::ToggleMark() {
  if (!HasItem() || marks_ == nullptr) return;
  // In kMultiFile only plain files can be marked. On any other entry the mark is set to 0 and the
  // bar stays where it is.
  const bool markable = family_ == ListFamily::kMultiLine || ItemIsPlainFile();
  PutCellValue(*marks_, Item(), 1, markable && !Marked(marks_, Item()) ? 1 : 0);
  RemoveBar();
  Redraw();
  // Moving on by one lets repeated presses of Space mark a run of items.
  if (markable) Down();
}

bool ScrollRun::Enter() {
  switch (family_) {
    case ListFamily::kFiles:
      if (ItemIsPlainFile()) return true;
      ChangeDirectory(mask_);
      return false;
    case ListFamily::kMultiFile:
      if (ItemIsPlainFile()) {
        // Enter on a file drops the marks set with Space and leaves this file as the only one
        // marked; F10 is the key that ends the list with the marks kept.
        SetAllMarks(0);
        if (marks_ != nullptr) PutCellValue(*marks_, Item(), 1, 1);
        return true;
      }
      // The marks are cleared after the directory was read, so that count_ is already the new one.
      // If the change is refused, they stay.
      if (ChangeDirectory(mask_)) SetAllMarks(0);
      return false;
    case ListFamily::kMultiLine:
      SetAllMarks(0);
      if (marks_ != nullptr && HasItem()) PutCellValue(*marks_, Item(), 1, 1);
      return true;
    case ListFamily::kDirChooser:
    case ListFamily::kPlain:
      return true;
  }
  return true;
}

bool ScrollRun::KeyStep(uint16_t key) {
  switch (key) {
    case kKeyUp:
      Up();
      return false;
    case kKeyDown:
      Down();
      return false;
    case kKeyPgUp:
      RemoveBar();
      // Only whole pages are taken: with 10 rows, top_ 11 goes to 1, while top_ 8 does not move.
      if (top_ > rows_) {
        top_ -= rows_;
        Redraw();
      }
      return false;
    case kKeyPgDn:
      PageDown();
      return false;
    case kKeyHome:
      RemoveBar();
      top_ = sel_ = 1;
      Redraw();
      return false;
    case kKeyEnd:
      RemoveBar();
      // With 25 items and 10 rows this gives top_ 16 and row 10. When the last item is already in
      // view, the bar keeps its row.
      if (top_ + rows_ - 1 < count_) {
        sel_ = rows_;
        top_ = count_ - rows_ + 1;
      }
      Redraw();
      return false;
    case kKeyCtrlHome:
      RemoveBar();
      sel_ = 1;
      return false;
    case kKeyCtrlEnd:
      RemoveBar();
      // The page itself does not change, so no redraw is needed. If the last item is already in
      // view, the bar stays.
      if (top_ + rows_ - 1 < count_) sel_ = rows_;
      return false;
    case kKeyTab:
      Search();
      return false;
    case kKeyEnter:
      return Enter();
    case kKeyEsc:
      return true;
    case kKeySpace:
      if (HasMarks(family_)) ToggleMark();
      return false;
    case kKeyAltC:
      if (family_ == ListFamily::kDirChooser) ChangeDirectory(kDirectoriesOnly);
      return false;
    case kKeyF10:
      return HasMarks(family_);
    default:
      // Letters jump only in lower case: with Shift they do nothing.
      if (key >= 'a' && key <= 'z') JumpToLetter(key);
      return false;
  }
}

// L..R and T..B: the interior as 0-based screen cells, so that interior column k is cell
// L + k - 1; the frame lies one cell outside.
uint16_t ScrollRun::ClickKey() {
  // The mouse position comes in units of 8 to a text cell, so 639 is column 79, counted from 0.
  const int col = MouseX() / 8, row = MouseY() / 8;
  const int left = x_, top = y_;
  const int right = left + rtl::WindowWidth() - 1, bottom = top + rtl::WindowHeight() - 1;
  if (col == right + 1) {
    if (row == top) return kKeyUp;
    if (row == top + 1) return kKeyPgUp;
    if (row == bottom - 1) return kKeyPgDn;
    if (row == bottom) return kKeyDown;
    return 0;
  }
  if (row == top - 1 && col == left + 1) return kKeyEsc;  // the close box
  const int k = col - left + 1, r = row - top + 1;
  // The search line lies between the two rules drawn at rows + 1 and rows + 3, and a click on it
  // acts like Tab.
  if (r == rows_ + 2 && k >= 1 && k <= w_ + 29) return kKeyTab;
  if (k >= w_ + 18 && k <= w_ + 27) {
    for (const Button& b : ButtonsOf(family_)) {
      if (b.row == r) return b.key;
    }
    return 0;
  }
  // A click on a blank row below the last item is ignored, so the bar cannot land where there is
  // no item.
  if (k < 1 || k > w_ + 17 || r < 1 || r > rows_ || top_ + r - 1 > count_) return 0;
  RemoveBar();
  sel_ = r;
  switch (family_) {
    case ListFamily::kFiles:
    case ListFamily::kPlain:
      return kKeyEnter;  // a single click chooses
    case ListFamily::kMultiFile:
      // A click on a file toggles its mark, while a click on another entry tries to change into
      // it, as Enter does.
      return ItemIsPlainFile() ? kKeySpace : kKeyEnter;
    case ListFamily::kMultiLine:
      return kKeySpace;
    case ListFamily::kDirChooser:
      return 0;
  }
  return 0;
}

// A key waiting is taken first; the driver keeps counting releases, so a click in the same
// pass is taken in the next one instead of replacing the key.
uint16_t ScrollRun::MouseStep() {
  if (KeyWaiting()) return GetKey();
  uint16_t key = 0;
  if (MouseReleased(kMouseRightButton)) key = kKeyEsc;
  if (MouseReleased(kMouseLeftButton)) {
    // If both buttons were released, the left one wins, but only when its click hit something;
    // otherwise Esc stands.
    if (uint16_t clicked = ClickKey(); clicked != 0) key = clicked;
  }
  return key;
}

uint16_t ScrollRun::Run() {
  // The list starts at its first item whatever values the caller's variables held.
  top_ = sel_ = 1;
  search_.clear();
  rtl::ClrScr();
  DrawScrollList(items_, marks_, top_, count_, w_, rows_, mode_);
  mouse_ = MousePresent();
  if (mouse_) ShowMouse();
  uint16_t key = 0;
  do {
    // Painting the bar at the start of each pass is what lets the key handlers just remove it and
    // move sel_. With a mouse the loop polls, and a pass without input yields key 0, which KeyStep
    // ignores.
    PaintBar();
    key = mouse_ ? MouseStep() : GetKey();
  } while (!KeyStep(key));
  if (mouse_) HideMouse();
  // KeyStep ends the list only on Enter, Esc or F10, so one of these is the result.
  return key;
}

}  // namespace

ListFamily FamilyOf(uint8_t mode) {
  // The two exact values must be tested before the switch, which looks at the top two bits alone
  // and would put them into a file family.
  if (mode == kModePlain) return ListFamily::kPlain;
  if (mode == kModeMultiLine) return ListFamily::kMultiLine;
  switch (mode & 0xC0) {
    case kModeFiles:
      return ListFamily::kFiles;
    case kModeDirChooser:
      return ListFamily::kDirChooser;
    default:
      return ListFamily::kMultiFile;
  }
}

bool IsFileFamily(ListFamily family) {
  return family == ListFamily::kFiles || family == ListFamily::kDirChooser ||
         family == ListFamily::kMultiFile;
}

void DrawScrollList(const CellTable& items, const CellTable* marks, int top, int count, int w,
                    int rows, uint8_t mode) {
  // The pointer is hidden before any cell is written, since the driver would later put back the
  // old cell under it. Showing it again is left to the caller.
  HideMouse();
  const ListFamily family = FamilyOf(mode);
  const uint8_t attr = rtl::TextAttr();
  for (const Button& b : ButtonsOf(family)) DrawButton(w + 18, b.row, b.caption);
  DrawLines(items, marks, top, count, w, rows, mode);
  // The layout takes w + 29 columns and rows + 4 lines; FastWrite cuts off whatever does not fit
  // the window.
  const std::string rule(static_cast<size_t>(w + 29), kRule);
  FastWrite(1, rows + 1, rule, attr);
  FastWrite(1, rows + 3, rule, attr);
  if (!IsFileFamily(family)) return;
  // The directory is asked for at each drawing, so the line follows a change made from within the
  // list.
  FastWrite(2, rows + 4, common::PadRight(common::CurrentDir(), w + 28), attr);
  if (rows > 9) FastWrite(w + 18, kCountRow, common::IntToStrZero(count, 3) + " item(s)", attr);
}

void RunScrollList(int x, int y, uint16_t& key, CellTable& items, CellTable* marks, int& top,
                   int& sel, std::string_view mask, int& count, int w, int rows, uint8_t mode) {
  key = ScrollRun(x, y, items, marks, top, sel, mask, count, w, rows, mode).Run();
}

}  // namespace toolkit
