/*
 * Turns a machine's text view into the fewest back-end writes that bring a surface up to date.
 * StyleOf and CaretOf derive colours and caret from the view; Update then compares each cell with
 * shown_, its copy of what was last written, and sends the differences. The copy is only valid for
 * one back end, size and style, so a change of size or style starts again from a cleared surface.
 */
#include "hosts/text_screen.h"

#include <algorithm>

namespace hosts {

TextStyle DefaultTextStyle() {
  TextStyle style;
  style.colors = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                  0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  return style;
}

TextStyle StyleOf(const platform::TextView& view, const platform::VideoOutput& video) {
  TextStyle style;
  for (int i = 0; i < 16; ++i) style.colors[i] = video.TextColor(i) & 0xFFFFFF;
  style.blink = view.blink;
  style.mono = view.mode == 7;
  return style;
}

Caret CaretOf(const platform::TextView& view) {
  Caret caret;
  caret.col = view.cursor_col;
  caret.row = view.cursor_row;
  int start = view.cursor_start & 0x1F, end = view.cursor_end & 0x1F;
  caret.visible = view.cursor_visible && (view.cursor_start & 0x20) == 0 && start <= end &&
                  caret.col >= 0 && caret.col < view.cols && caret.row >= 0 &&
                  caret.row < view.rows;
  caret.block = (end - start + 1) * 2 >= std::max(view.cell_height, 2);
  return caret;
}

int TextScreen::Update(const platform::TextView& view, const TextStyle& style, TextBackEnd& out) {
  size_t count = static_cast<size_t>(std::max(view.cols, 0)) * std::max(view.rows, 0);
  if (!valid_ || view.cols != cols_ || view.rows != rows_ || !(style == style_)) {
    out.Clear();
    out.SetStyle(style);
    cols_ = view.cols;
    rows_ = view.rows;
    style_ = style;
    shown_.clear();  // every cell gets written below
    valid_ = true;
  }
  int written = 0;
  bool fresh = shown_.empty();
  if (fresh) shown_.assign(count * 2, 0);
  // Rows that no write reached since the last call still show what they showed.
  bool marked = !fresh && view.change_count != 0 && seen_ != 0 && view.cells.data() == cells_at_ &&
                view.rows <= platform::kMaxTextRows;
  for (size_t i = 0; i < count; ++i) {
    // Jumps to the row's last cell and lets the loop step to the next row: with 80 columns, i =
    // 160 becomes 239, then 240.
    if (marked && i % cols_ == 0 && view.row_changes[i / cols_] <= seen_) {
      i += cols_ - 1;
      continue;
    }
    uint8_t ch = i * 2 + 1 < view.cells.size() ? view.cells[2 * i] : ' ';
    uint8_t attr = i * 2 + 1 < view.cells.size() ? view.cells[2 * i + 1] : 0x07;
    if (!fresh && shown_[2 * i] == ch && shown_[2 * i + 1] == attr) continue;
    shown_[2 * i] = ch;
    shown_[2 * i + 1] = attr;
    out.WriteCell(static_cast<int>(i % cols_), static_cast<int>(i / cols_), ch, attr);
    ++written;
  }
  cells_at_ = view.cells.data();
  seen_ = view.change_count;
  Caret caret = CaretOf(view);
  // Cell writes can move a terminal's own cursor, so the caret is sent again after them even if it
  // is unchanged.
  if (written > 0 || fresh || !(caret == caret_)) out.SetCaret(caret);
  caret_ = caret;
  out.Flush();
  return written;
}

}  // namespace hosts
