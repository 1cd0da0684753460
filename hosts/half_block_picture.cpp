/*
 * Turns a picture into terminal output in stages: Update fits a box into the grid of half cells,
 * AveragePicture shrinks the picture to it, and the result is laid out as two colours per cell.
 * Cells that differ from shown_ are appended to the caller's string as escape sequences. The new
 * grid then replaces shown_, so later updates are right only if the terminal received all the
 * appended text or Invalidate was called.
 */
#include "hosts/half_block_picture.h"

#include <algorithm>

#include "hosts/picture_scaler.h"
#include "hosts/terminal_writer.h"

namespace hosts {

namespace {

void AppendColor(std::string& out, int sgr, uint32_t rgb, HalfBlockPicture::Colors colors) {
  out += "\x1b[";
  out += std::to_string(sgr);
  if (colors == HalfBlockPicture::Colors::k256) {
    out += ";5;";
    out += std::to_string(NearestXterm256(rgb));
    out += 'm';
    return;
  }
  out += ";2;";
  out += std::to_string((rgb >> 16) & 0xFF);
  out += ';';
  out += std::to_string((rgb >> 8) & 0xFF);
  out += ';';
  out += std::to_string(rgb & 0xFF);
  out += 'm';
}

}  // namespace

void AveragePicture(const platform::GraphicsView& picture, int w, int h,
                    std::vector<uint32_t>& out) {
  // Filled with black before the size checks, so Update can index the whole box even when the
  // picture is empty or too short.
  out.assign(static_cast<size_t>(std::max(w, 0)) * std::max(h, 0), 0);
  int sw = picture.width, sh = picture.height;
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0 || picture.rgb.size() < static_cast<size_t>(sw) * sh) {
    return;
  }
  for (int y = 0; y < h; ++y) {
    // Shrinking 200 rows to 50 gives y = 1 the source rows 4 to 7. When enlarging, max keeps one
    // row in the span, so n is never 0.
    int y0 = y * sh / h, y1 = std::max(y0 + 1, (y + 1) * sh / h);
    for (int x = 0; x < w; ++x) {
      int x0 = x * sw / w, x1 = std::max(x0 + 1, (x + 1) * sw / w);
      uint64_t r = 0, g = 0, b = 0, n = 0;
      for (int sy = y0; sy < y1; ++sy) {
        const uint32_t* row = &picture.rgb[static_cast<size_t>(sy) * sw];
        for (int sx = x0; sx < x1; ++sx) {
          r += (row[sx] >> 16) & 0xFF;
          g += (row[sx] >> 8) & 0xFF;
          b += row[sx] & 0xFF;
          ++n;
        }
      }
      // Adding n / 2 rounds to nearest: 10 and 11 give (21 + 1) / 2 = 11.
      out[static_cast<size_t>(y) * w + x] =
          static_cast<uint32_t>((r + n / 2) / n << 16 | (g + n / 2) / n << 8 | (b + n / 2) / n);
    }
  }
}

bool HalfBlockPicture::Update(const platform::GraphicsView& picture, int cols, int rows,
                              std::string& out) {
  if (cols <= 0 || rows <= 0) return false;
  Box box = FitFourByThree(cols, rows * 2);
  std::vector<uint32_t> small;
  AveragePicture(picture, box.w, box.h, small);
  // Upper and lower colour of every cell: the picture's half cells where the box is.
  std::vector<uint32_t> cells(static_cast<size_t>(cols) * rows * 2, 0);
  for (int y = 0; y < box.h; ++y) {
    int half = box.y + y;
    for (int x = 0; x < box.w; ++x) {
      // Half row 5 lands in cell row 2, as its lower colour.
      size_t cell = static_cast<size_t>(half / 2) * cols + box.x + x;
      cells[cell * 2 + (half & 1)] = small[static_cast<size_t>(y) * box.w + x];
    }
  }
  bool full = !valid_ || cols != cols_ || rows != rows_;
  if (!full && cells == shown_) return false;

  // Colours are reset before the clear because many terminals erase with the current background.
  if (full) out += "\x1b[?25l\x1b[0m\x1b[2J";
  int at_col = -1, at_row = -1;
  // -1 equals no colour, so the first cell drawn sets both.
  int64_t fg = -1, bg = -1;
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < cols; ++col) {
      size_t cell = static_cast<size_t>(row) * cols + col;
      uint32_t upper = cells[cell * 2], lower = cells[cell * 2 + 1];
      if (!full && shown_[cell * 2] == upper && shown_[cell * 2 + 1] == lower) continue;
      if (row != at_row || col != at_col) {
        out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
      }
      if (fg != upper) AppendColor(out, 38, upper, colors_);
      if (bg != lower) AppendColor(out, 48, lower, colors_);
      fg = upper;
      bg = lower;
      out += "\xe2\x96\x80";
      at_row = row;
      at_col = col + 1;
      // The last column leaves the cursor where terminals disagree: place it again.
      if (at_col >= cols) at_col = -1;
    }
  }
  out += "\x1b[0m";
  shown_ = std::move(cells);
  cols_ = cols;
  rows_ = rows;
  valid_ = true;
  return true;
}

}  // namespace hosts
