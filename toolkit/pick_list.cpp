/*
 * Runs a vertical list in the current window and returns the chosen item's number or a code for
 * cancel, left or right. RunPickList settles the count, and PickRun::Run draws the items, then
 * repeats painting the bar and taking one step of input. Keyboard and mouse meet in current_, key_
 * and done_: mouse actions become the matching key codes, and key_ decides the result after the
 * loop. The remaining functions prepare and measure item texts, where a tilde precedes the hot key
 * and a leading marker byte gives the state.
 */
#include "toolkit/pick_list.h"

#include <algorithm>
#include <vector>

#include "common/text.h"
#include "rtl/console.h"
#include "toolkit/input.h"
#include "toolkit/screen.h"
#include "toolkit/video_access.h"

namespace toolkit {

namespace {

constexpr uint16_t kHotKeyCells = 530;  // indexed by key code
constexpr uint8_t kStateDisabled = 1;
constexpr uint8_t kStateSelectable = 2;
constexpr int kMaxItems = 255;  // item numbers are bytes

bool IsMarker(char ch) {
  return ch == kItemDisabled || ch == kItemEnabled;
}

bool IsHotKeyCandidate(uint16_t key) {
  return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z');
}

// One run of the list: the caller's table and variable, the two work tables, the item texts
// without their markers, the bar.
class PickRun {
 public:
  PickRun(CellTable& items, int count, uint8_t& caller)
      : items_(items), count_(count), caller_(caller) {}

  uint8_t Run();

 private:
  bool Selectable(int item) const;
  // Moves current by step (+1 or -1) with wrap-around until a selectable item; after one full
  // turn without one, current stays where it was.
  void MoveToSelectable(int step);
  void Wrap() {
    if (current_ > count_) current_ = 1;
    if (current_ < 1) current_ = count_;
  }
  void PaintBar();
  void Unhighlight();
  void DrawItems();
  void KeyboardStep();
  void MouseStep();

  CellTable& items_;
  int count_;
  uint8_t& caller_;
  CellTable states_;
  CellTable hot_keys_;
  std::vector<std::string> texts_;  // texts_[i]: item i without its marker (texts_[0] unused)
  int current_ = 1;
  uint16_t key_ = 0;
  int bar_width_ = 0;
  bool done_ = false;
};

bool PickRun::Selectable(int item) const {
  if (item < 1 || item > count_) return false;
  const std::string& text = texts_[static_cast<size_t>(item)];
  // An empty text or one starting with a blank is a separator. DrawItems has to fill texts_ before
  // this is called.
  bool separator = text.empty() || text[0] == ' ';
  return !separator && GetCellValue(states_, item, 1) != kStateDisabled;
}

void PickRun::MoveToSelectable(int step) {
  const int start = current_;
  // The last of the count_ steps tests the starting item itself, so the search ends even when
  // nothing is selectable. With 5 items, a step of +1 from 5 gives 6, which wraps to 1.
  for (int turn = 0; turn < count_; ++turn) {
    current_ += step;
    Wrap();
    if (Selectable(current_)) return;
  }
  current_ = start;
}

void PickRun::PaintBar() {
  uint8_t bar = Colors().bar_color;
  // Text starts in column 2, so bar_width_ + 2 cells from column 1 cover the widest item and a
  // blank on each side.
  PaintAttr(1, current_, bar >> 4, bar & 0x0F, bar_width_ + 2, true);
}

void PickRun::Unhighlight() {
  uint8_t attr = rtl::TextAttr();
  PaintAttr(1, current_, attr >> 4, attr & 0x0F, bar_width_ + 2, true);
  // The repaint above also covered the hot key's colour, so that is put back.
  PaintHotKey(2, current_, texts_[static_cast<size_t>(current_)]);
}

void PickRun::DrawItems() {
  texts_.assign(static_cast<size_t>(count_) + 1, std::string());
  for (int i = 1; i <= count_; ++i) {
    std::string text = GetCellText(items_, i, 1);
    bar_width_ = std::max(bar_width_, VisibleLength(text));
    uint8_t state = kStateSelectable;
    if (!text.empty() && IsMarker(text[0])) {
      // The marker byte itself becomes the state, so Selectable skips the item only when that byte
      // equals kStateDisabled.
      state = static_cast<uint8_t>(text[0]);
      text.erase(0, 1);
    }
    PutCellValue(states_, i, 1, state);
    FastWrite(2, i, StripTilde(text),
              state == kStateDisabled ? Colors().disabled_color : rtl::TextAttr());
    PaintHotKey(2, i, text);
    // Later items take over a key an earlier one had; a letter binds both of its cases.
    size_t tilde = text.find('~');
    if (tilde != std::string::npos && tilde + 1 < text.size()) {
      auto c = static_cast<uint8_t>(text[tilde + 1]);
      PutCellValue(hot_keys_, c, 1, static_cast<uint32_t>(i));
      // Upper and lower case lie 32 apart in ASCII: a tilde before X (88) also binds x (120).
      if (c >= 'A' && c <= 'Z') PutCellValue(hot_keys_, c + 32, 1, static_cast<uint32_t>(i));
      if (c >= 'a' && c <= 'z') PutCellValue(hot_keys_, c - 32, 1, static_cast<uint32_t>(i));
    }
    texts_[static_cast<size_t>(i)] = std::move(text);
  }
}

void PickRun::KeyboardStep() {
  key_ = GetKey();
  switch (key_) {
    case kKeyUp:
      Unhighlight();
      MoveToSelectable(-1);
      break;
    case kKeyDown:
      Unhighlight();
      MoveToSelectable(+1);
      break;
    case kKeyHome:
      Unhighlight();
      // Home and End take the first or last item without asking Selectable, unlike Up and Down.
      current_ = 1;
      break;
    case kKeyEnd:
      Unhighlight();
      current_ = count_;
      break;
    case kKeyLeft:
    case kKeyRight:
    case kKeyEsc:
      // The codes returned for these keys carry no item number, so the bar's position goes back
      // through caller_.
      caller_ = static_cast<uint8_t>(current_);
      done_ = true;
      break;
    case kKeyEnter:
      done_ = true;
      break;
    default:
      if (!IsHotKeyCandidate(key_)) break;
      // Items count from 1, so a cell of 0 means the key is bound to none and the list goes on.
      if (int item = static_cast<int>(GetCellValue(hot_keys_, key_, 1)); item != 0) {
        Unhighlight();
        current_ = item;
        key_ = kKeyEnter;  // a hot key chooses its item, disabled or not
        done_ = true;
      }
      break;
  }
}

// Pointer positions are pixels, 8 to a cell; the frame lies one cell outside the interior.
void PickRun::MouseStep() {
  // GetKey would block and stop the mouse from being polled, so it is called only when a key is
  // waiting.
  if (KeyWaiting()) KeyboardStep();
  if (MouseReleased(kMouseRightButton)) key_ = kKeyEsc;
  if (MouseReleased(kMouseLeftButton)) {
    const int col = MouseX() / 8, row = MouseY() / 8;
    const detail::WindowRect w = detail::CurrentWindow();
    const int frame_bottom = w.bottom + 1, frame_right = w.right + 1;
    if (row == frame_bottom && (col == w.left || col == w.right)) {
      caller_ = static_cast<uint8_t>(current_);  // the arrows of a horizontal scroll bar
      key_ = col == w.left ? kKeyLeft : kKeyRight;
      done_ = true;
    } else if (col == frame_right && row == w.top) {
      Unhighlight();
      MoveToSelectable(-1);
      key_ = kKeyUp;
    } else if (col == frame_right && row == w.bottom) {
      Unhighlight();
      MoveToSelectable(+1);
      key_ = kKeyDown;
    } else if (col >= w.left && col <= w.right && row >= w.top && row <= w.bottom) {
      Unhighlight();
      // Pointer and window rows count from 0, items from 1: pixel row 83 is text row 10, and in a
      // window whose top is 8 that is item 3.
      current_ = row - w.top + 1;
      key_ = kKeyEnter;
      done_ = true;
    } else {
      key_ = kKeyEsc;  // the close box and everything else outside
    }
  }
  // The right button and a click outside set only key_; this is where they end the loop.
  if (key_ == kKeyEsc) done_ = true;
}

uint8_t PickRun::Run() {
  detail::ClearUnlessFullScreen();
  NewCellTable(states_, static_cast<uint16_t>(count_), 1, 1);
  NewCellTable(hot_keys_, kHotKeyCells, 1, 1);
  // The items, their states and hot keys, the bar width.
  DrawItems();
  // Start on the caller's item, or the next selectable one.
  current_ = caller_;
  // A caller's 0 moves on to item 1 if that is selectable. When nothing is, the caller's value
  // comes back unchanged, and the clamp below makes it a valid index for texts_.
  if (!Selectable(current_)) MoveToSelectable(+1);
  current_ = std::clamp(current_, 1, count_);
  // Asked once, so the loop keeps to one kind of step and HideMouse matches ShowMouse.
  const bool mouse = MousePresent();
  if (mouse) ShowMouse();
  while (!done_) {
    PaintBar();
    if (mouse) {
      MouseStep();
    } else {
      KeyboardStep();
    }
    // A click below the last item leaves current_ above count_; wrapping brings it back into range
    // before it is painted or returned.
    Wrap();
  }
  if (mouse) HideMouse();
  uint8_t result = 0;
  if (key_ == kKeyEsc) {
    result = kPickCancelled;
  } else if (key_ == kKeyLeft) {
    result = kPickLeft;
  } else if (key_ == kKeyRight) {
    result = kPickRight;
  } else {
    result = static_cast<uint8_t>(current_);
    // A hot key or a click moves current_ after the bar was last painted, so the bar is drawn
    // again on the chosen item.
    PaintBar();
    caller_ = result;
  }
  FreeCellTable(states_);
  FreeCellTable(hot_keys_);
  return result;
}

}  // namespace

void SetMenuItem(CellTable& table, int index, std::string_view text, bool disabled) {
  std::string item =
      disabled ? std::string(1, kItemDisabled) + std::string(text) : std::string(text);
  size_t split = item.find("/t");
  if (split != std::string::npos) {
    std::string left = item.substr(0, split);
    // The part after the two characters /t is set flush right: in a table of width 20, Open/tF3
    // leaves room for 16, so F3 ends in column 20. A left part wider than the table leaves 0.
    int room = std::max(TableWidth(table) - static_cast<int>(left.size()), 0);
    item = left +
           common::PadLeft(common::Cut(item.substr(split + 2), static_cast<size_t>(room)), room);
  }
  PutCellText(table, index, 1, item);
}

int VisibleLength(std::string_view text) {
  int length = static_cast<int>(text.size());
  // Takes off one tilde at most, in step with StripTilde, which removes only the first. A marker
  // followed by E~xit is 6 characters, 4 of them visible.
  if (text.find('~') != std::string_view::npos) --length;
  if (!text.empty() && IsMarker(text[0])) --length;
  return length;
}

int MaxItemWidth(const CellTable& table, int count) {
  if (count == 0) count = TableRows(table);
  int widest = 0;
  for (int i = 1; i <= count; ++i)
    widest = std::max(widest, VisibleLength(GetCellText(table, i, 1)));
  return widest;
}

std::string StripTilde(std::string_view text) {
  std::string out(text);
  if (size_t tilde = out.find('~'); tilde != std::string::npos) out.erase(tilde, 1);
  return out;
}

void PaintHotKey(int x, int y, std::string_view text) {
  size_t tilde = text.find('~');
  if (tilde == std::string_view::npos) return;
  uint8_t hot = Colors().hot_key_color;
  // Removing the tilde moves the hot key into its place, so the tilde's index is the offset: E~xit
  // drawn from column 2 has its x in column 3. The text must come without its marker, which would
  // shift this by one.
  PaintAttr(x + static_cast<int>(tilde), y, hot >> 4, hot & 0x0F, 1, true);
}

uint8_t RunPickList(CellTable& table, int count, uint8_t& current) {
  if (count == 0 || count > TableRows(table)) count = TableRows(table);
  count = std::min(count, kMaxItems);
  // With no items the caller's variable and the screen stay untouched, and PickRun can rely on at
  // least one item.
  if (count <= 0) return kPickCancelled;
  return PickRun(table, count, current).Run();
}

}  // namespace toolkit
